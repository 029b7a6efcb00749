// The engagement notices' own texts (engagement.*), in the six languages, queued for the
// translation runtime, which adds them to each pack without overwriting any.
(window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
  prefix: 'engagement.',
  rows: [
    ['usTitle',
      'Explore responsibly in the US',
      'Archwiliwch yn gyfrifol yn yr Unol Daleithiau',
      'Explorez de façon responsable aux États-Unis',
      'Verantwortungsvoll unterwegs in den USA',
      'Verken op een verantwoorde manier in de VS',
      'Explora con responsabilidad en EE. UU.'],
    ['usText',
      'There is no protected-site layer for the US. Unauthorized digging on federal or state land, archaeological sites and burial sites is illegal under ARPA and state laws. Get landowner permission and respect Native American sites.',
      'Nid oes haen safleoedd gwarchodedig ar gyfer yr Unol Daleithiau. Mae cloddio heb awdurdod ar dir ffederal neu dir y taleithiau, ar safleoedd archaeolegol ac ar safleoedd claddu yn anghyfreithlon dan ARPA a chyfreithiau’r taleithiau. Gofynnwch am ganiatâd y tirfeddiannwr a pharchwch safleoedd Americanwyr Brodorol.',
      'Aucune couche de sites protégés n’existe pour les États-Unis. Fouiller sans autorisation sur les terres fédérales ou des États, les sites archéologiques et les lieux de sépulture est illégal selon l’ARPA et les lois des États. Obtenez l’autorisation du propriétaire et respectez les sites amérindiens.',
      'Für die USA gibt es keine Ebene mit geschützten Stätten. Unerlaubtes Graben auf Land des Bundes oder der Bundesstaaten, an archäologischen Stätten und Grabstätten ist nach dem ARPA und den Gesetzen der Bundesstaaten verboten. Holen Sie die Erlaubnis des Grundeigentümers ein und achten Sie die Stätten der amerikanischen Ureinwohner.',
      'Voor de VS is er geen laag met beschermde plaatsen. Graven zonder toestemming op federale grond of grond van een staat, op archeologische vindplaatsen en begraafplaatsen is verboden volgens de ARPA en de wetten van de staten. Vraag toestemming aan de grondeigenaar en respecteer plaatsen van de oorspronkelijke Amerikaanse volken.',
      'No hay capa de sitios protegidos para EE. UU. Excavar sin autorización en terrenos federales o estatales, yacimientos arqueológicos y lugares de enterramiento es ilegal según la ARPA y las leyes estatales. Pide permiso al propietario del terreno y respeta los sitios de los pueblos nativos americanos.'],
    ['understood', 'Understood', 'Deall', 'J’ai compris', 'Verstanden', 'Begrepen', 'Entendido'],
  ],
});
