// The search box's own texts (search2.*), in the six languages, queued for the
// translation runtime, which adds them to each pack without overwriting any.
// One row a key: the suffix, then the texts in en-GB, cy, fr, de, nl, es order.
(() => {
  'use strict';
  (window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
    prefix: 'search2.',
    rows: [
      ['clear', 'Clear search', 'Clirio’r chwiliad', 'Effacer la recherche', 'Suche löschen', 'Zoekopdracht wissen', 'Borrar la búsqueda'],
      ['paste', 'Paste a link, place or coordinates', 'Gludo dolen, lle neu gyfesurynnau', 'Coller un lien, un lieu ou des coordonnées', 'Link, Ort oder Koordinaten einfügen', 'Plak een link, plaats of coördinaten', 'Pega un enlace, un lugar o unas coordenadas'],
      ['recent', 'Recent searches', 'Chwiliadau diweddar', 'Recherches récentes', 'Letzte Suchen', 'Recente zoekopdrachten', 'Búsquedas recientes'],
      ['clearRecent', 'Clear', 'Clirio', 'Effacer', 'Löschen', 'Wissen', 'Borrar'],
      ['didYouMean', 'Did you mean ', 'Oeddech chi’n golygu ', 'Vouliez-vous dire ', 'Meinten Sie ', 'Bedoelde u ', '¿Querías decir '],
      ['away', '{distance} away', '{distance} i ffwrdd', 'à {distance}', '{distance} entfernt', '{distance} verderop', 'a {distance}'],
      ['credit', 'Online results: © OpenStreetMap contributors, via Photon', 'Canlyniadau ar-lein: © cyfranwyr OpenStreetMap, drwy Photon', 'Résultats en ligne\u202f: © contributeurs d’OpenStreetMap, via Photon', 'Online-Ergebnisse: © OpenStreetMap-Mitwirkende, über Photon', 'Online resultaten: © OpenStreetMap-bijdragers, via Photon', 'Resultados en línea: © colaboradores de OpenStreetMap, vía Photon'],
      ['partial', 'Some search data is unavailable offline', 'Nid yw rhai data chwilio ar gael all-lein', 'Certaines données de recherche ne sont pas disponibles hors ligne', 'Einige Suchdaten sind offline nicht verfügbar', 'Sommige zoekgegevens zijn offline niet beschikbaar', 'Algunos datos de búsqueda no están disponibles sin conexión'],
      ['searching', 'Searching online…', 'Yn chwilio ar-lein…', 'Recherche en ligne…', 'Online-Suche läuft…', 'Online zoeken…', 'Buscando en línea…'],
      ['resolving', 'Looking up the link…', 'Yn chwilio am y ddolen…', 'Recherche du lien…', 'Link wird nachgeschlagen…', 'Link opzoeken…', 'Consultando el enlace…'],
      ['noApi', 'Short map links can’t be looked up here: open the link in your browser instead', 'Nid oes modd chwilio dolenni map byr yma: agorwch y ddolen yn eich porwr yn lle hynny', 'Les liens courts ne peuvent pas être ouverts ici\u202f: ouvrez le lien dans votre navigateur', 'Kurzlinks können hier nicht nachgeschlagen werden: Öffnen Sie den Link stattdessen im Browser', 'Korte kaartlinks kunnen hier niet worden opgezocht: open de link in uw browser', 'Los enlaces cortos no se pueden consultar aquí: abre el enlace en tu navegador'],
      ['offlineLink', 'Short links need a connection: try again when you have signal', 'Mae angen cysylltiad ar ddolenni byr: rhowch gynnig arall arni pan fydd signal gennych', 'Les liens courts nécessitent une connexion\u202f: réessayez quand vous aurez du réseau', 'Kurzlinks brauchen eine Verbindung: Versuchen Sie es erneut, wenn Sie Empfang haben', 'Korte links hebben een verbinding nodig: probeer het opnieuw als u bereik hebt', 'Los enlaces cortos necesitan conexión: inténtalo de nuevo cuando tengas señal'],
      ['onlineOff', 'Online look-ups are turned off', 'Mae chwiliadau ar-lein wedi’u diffodd', 'Les recherches en ligne sont désactivées', 'Online-Abfragen sind ausgeschaltet', 'Online opzoeken staat uit', 'Las consultas en línea están desactivadas'],
      ['readFailed', 'Couldn’t read a place from that link. Open it in its own app, then share the place again.', 'Nid oedd modd darllen lle o’r ddolen honno. Agorwch hi yn ei ap ei hun, yna rhannwch y lle eto.', 'Impossible de lire un lieu dans ce lien. Ouvrez-le dans son application, puis partagez de nouveau le lieu.', 'Aus diesem Link ließ sich kein Ort lesen. Öffnen Sie ihn in seiner eigenen App und teilen Sie den Ort erneut.', 'Uit die link kon geen plaats worden gelezen. Open hem in de eigen app en deel de plaats opnieuw.', 'No se pudo leer un lugar de ese enlace. Ábrelo en su propia aplicación y vuelve a compartir el lugar.'],
      ['busy', 'Too many look-ups: try again in a minute', 'Gormod o chwiliadau: rhowch gynnig arall arni ymhen munud', 'Trop de recherches\u202f: réessayez dans une minute', 'Zu viele Abfragen: Versuchen Sie es in einer Minute erneut', 'Te veel opzoekingen: probeer het over een minuut opnieuw', 'Demasiadas consultas: inténtalo de nuevo en un minuto'],
      ['timeout', 'The link took too long to look up: try again', 'Cymerodd y ddolen ormod o amser: rhowch gynnig arall arni', 'Le lien a mis trop de temps à répondre\u202f: réessayez', 'Der Link hat zu lange gebraucht: Versuchen Sie es erneut', 'Het opzoeken van de link duurde te lang: probeer het opnieuw', 'El enlace tardó demasiado: inténtalo de nuevo'],
      ['lookupFailed', 'Couldn’t look up the link: check your connection', 'Nid oedd modd chwilio am y ddolen: gwiriwch eich cysylltiad', 'Impossible d’ouvrir le lien\u202f: vérifiez votre connexion', 'Der Link konnte nicht nachgeschlagen werden: Prüfen Sie Ihre Verbindung', 'De link kon niet worden opgezocht: controleer uw verbinding', 'No se pudo consultar el enlace: comprueba tu conexión'],
      ['shareSpot', 'Share this spot: {name}', 'Rhannu’r fan hon: {name}', 'Partager cet endroit\u202f: {name}', 'Diesen Ort teilen: {name}', 'Deze plek delen: {name}', 'Compartir este lugar: {name}'],
      ['removePin', 'Remove the pin', 'Tynnu’r pin', 'Retirer l’épingle', 'Markierung entfernen', 'De speld verwijderen', 'Quitar el marcador'],
      ['onlineTitle', 'Online search', 'Chwilio ar-lein', 'Recherche en ligne', 'Online-Suche', 'Online zoeken', 'Búsqueda en línea'],
      ['onlineNote', 'Search works offline. When enabled, typed text and the map area rounded to about 10 km go to our server for addresses and short map links. Nothing is kept with your name or device.', 'Mae chwilio’n gweithio all-lein. Pan fydd ymlaen, mae’r testun a deipiwch ac ardal y map wedi’i thalgrynnu i tua 10 km yn mynd i’n gweinydd ar gyfer cyfeiriadau a dolenni map byr. Does dim yn cael ei gadw gyda’ch enw na’ch dyfais.', 'La recherche fonctionne hors ligne. Si vous l’activez, le texte saisi et la zone de la carte arrondie à environ 10 km sont envoyés à notre serveur pour les adresses et les liens courts. Rien n’est conservé avec votre nom ou votre appareil.', 'Die Suche funktioniert offline. Wenn eingeschaltet, gehen der eingegebene Text und der auf etwa 10 km gerundete Kartenausschnitt an unseren Server, für Adressen und Kurzlinks. Nichts wird mit Ihrem Namen oder Gerät gespeichert.', 'Zoeken werkt offline. Als dit aan staat, gaan de getypte tekst en het kaartgebied, afgerond op ongeveer 10 km, naar onze server voor adressen en korte kaartlinks. Niets wordt bewaard met uw naam of apparaat.', 'La búsqueda funciona sin conexión. Si la activas, el texto que escribes y la zona del mapa redondeada a unos 10 km se envían a nuestro servidor para direcciones y enlaces cortos. No se guarda nada con tu nombre ni tu dispositivo.'],
      ['nothingToPaste', 'Nothing to paste here: press and hold the search box, then choose Paste.', 'Does dim i’w ludo yma: pwyswch a daliwch y blwch chwilio, yna dewiswch Gludo.', 'Rien à coller\u202f: maintenez le doigt sur le champ de recherche, puis choisissez Coller.', 'Nichts zum Einfügen: Halten Sie das Suchfeld gedrückt und wählen Sie dann Einfügen.', 'Niets om te plakken: houd het zoekveld ingedrukt en kies dan Plakken.', 'No hay nada que pegar: mantén pulsado el cuadro de búsqueda y elige Pegar.'],
      ['linkCopied', 'Link copied: paste it anywhere to share this spot.', 'Dolen wedi’i chopïo: gludwch hi unrhyw le i rannu’r fan hon.', 'Lien copié\u202f: collez-le où vous voulez pour partager cet endroit.', 'Link kopiert: Fügen Sie ihn irgendwo ein, um diesen Ort zu teilen.', 'Link gekopieerd: plak hem waar u wilt om deze plek te delen.', 'Enlace copiado: pégalo donde quieras para compartir este lugar.'],
      ['noNorthernIreland', 'Northern Ireland postcodes aren’t stored in this copy', 'Nid yw codau post Gogledd Iwerddon wedi’u cadw yn y copi hwn', 'Les codes postaux d’Irlande du Nord ne sont pas enregistrés dans cette copie', 'Postleitzahlen aus Nordirland sind in dieser Ausgabe nicht enthalten', 'Postcodes uit Noord-Ierland staan niet in deze versie', 'Los códigos postales de Irlanda del Norte no están en esta copia'],
      ['shareText', '{name} on Corvane Maps', '{name} ar Corvane Maps', '{name} sur Corvane Maps', '{name} auf Corvane Maps', '{name} op Corvane Maps', '{name} en Corvane Maps'],
    ],
  });
  // The kinds of landscapes and named sites the place index adds.
  window.CV_I18N_TABLES.push({
    prefix: 'kind.',
    rows: [
      ['natpark', 'National park', 'Parc cenedlaethol', 'Parc national', 'Nationalpark', 'Nationaal park', 'Parque nacional'],
      ['upland', 'Upland', 'Ucheldir', 'Hautes terres', 'Hochland', 'Hoogland', 'Tierras altas'],
      ['plain', 'Plain', 'Gwastadedd', 'Plaine', 'Ebene', 'Vlakte', 'Llanura'],
      ['region', 'Area', 'Ardal', 'Région', 'Gegend', 'Streek', 'Comarca'],
      ['rivermouth', 'River mouth', 'Aber afon', 'Embouchure', 'Flussmündung', 'Riviermonding', 'Desembocadura'],
      ['monument', 'Monument', 'Cofeb', 'Monument', 'Denkmal', 'Monument', 'Monumento'],
      ['wall', 'Ancient wall', 'Mur hynafol', 'Mur antique', 'Antiker Wall', 'Oude muur', 'Muralla antigua'],
    ],
  });
})();
