// Layer pack texts: the `layers.` translation table in six languages, added to the
// catalogues, and CVLayerStrings, the British English defaults read in the current
// language. Dataset credits, licence names and three historic map titles stay in
// English in every language.
(function () {
  'use strict';

  const ATLAS = 'https://hillforts.arch.ox.ac.uk';

  // Suffix → texts in the order en-GB, cy, fr, de, nl, es. A single text is the same everywhere.
  const WORDS = [
    ['title', 'Layer packs', 'Pecynnau haenau', 'Packs de couches', 'Ebenenpakete', 'Laagpakketten', 'Paquetes de capas'],
    ['opacity', 'Opacity', 'Didreiddedd', 'Opacité', 'Deckkraft', 'Ondoorzichtigheid', 'Opacidad'],
    ['info', 'Layer info', 'Gwybodaeth am yr haen', 'Infos sur la couche', 'Ebeneninfo', 'Laaginfo', 'Información de la capa'],
    ['licence', 'Licence', 'Trwydded', 'Licence', 'Lizenz', 'Licentie', 'Licencia'],
    ['offline', 'Available offline', 'Ar gael all-lein', 'Disponible hors ligne', 'Offline verfügbar', 'Offline beschikbaar', 'Disponible sin conexión'],
    ['online', 'Connection needed; offline downloads disabled', 'Angen cysylltiad; dim lawrlwytho all-lein',
      'Connexion nécessaire ; téléchargements hors ligne désactivés', 'Verbindung nötig; Offline-Downloads deaktiviert',
      'Verbinding nodig; offline downloads uitgeschakeld', 'Requiere conexión; descargas sin conexión desactivadas'],
    ['loading', 'Loading layer…', 'Yn llwytho’r haen…', 'Chargement de la couche…', 'Ebene wird geladen…', 'Laag laden…', 'Cargando capa…'],
    ['loadError', 'Layer could not load. Turn it off and on to try again.',
      'Methu llwytho’r haen. Diffoddwch hi a’i throi ymlaen eto i roi cynnig arall arni.',
      'La couche n’a pas pu être chargée. Désactivez-la puis réactivez-la pour réessayer.',
      'Die Ebene konnte nicht geladen werden. Zum erneuten Versuch aus- und wieder einschalten.',
      'De laag kon niet worden geladen. Zet hem uit en weer aan om het opnieuw te proberen.',
      'No se pudo cargar la capa. Desactívala y vuelve a activarla para reintentarlo.'],
    ['snapshot', 'Snapshot', 'Ciplun', 'Instantané', 'Stand', 'Momentopname', 'Instantánea'],
    ['sourceLink', 'Official source', 'Ffynhonnell swyddogol', 'Source officielle', 'Offizielle Quelle', 'Officiële bron', 'Fuente oficial'],
    ['year', 'Map year', 'Blwyddyn y map', 'Année de la carte', 'Kartenjahr', 'Kaartjaar', 'Año del mapa'],
    ['legend', 'Relative density within this source only', 'Dwysedd cymharol o fewn y ffynhonnell hon yn unig',
      'Densité relative au sein de cette source uniquement', 'Relative Dichte nur innerhalb dieser Quelle',
      'Relatieve dichtheid alleen binnen deze bron', 'Densidad relativa solo dentro de esta fuente'],
    ['low', 'Lower', 'Is', 'Plus faible', 'Niedriger', 'Lager', 'Menor'],
    ['high', 'Higher', 'Uwch', 'Plus élevée', 'Höher', 'Hoger', 'Mayor'],
    ['heatNote', 'Recorded heritage density reflects reporting, survey and designation coverage; it does not predict finds.',
      'Mae dwysedd treftadaeth a gofnodwyd yn adlewyrchu cwmpas adrodd, arolygu a dynodi; nid yw’n rhagweld darganfyddiadau.',
      'La densité du patrimoine recensé reflète la couverture des signalements, des prospections et des protections ; elle ne prédit pas les découvertes.',
      'Die Dichte erfasster Denkmale spiegelt Meldungen, Erhebungen und Unterschutzstellungen wider; sie sagt keine Funde voraus.',
      'De dichtheid van geregistreerd erfgoed weerspiegelt meldingen, onderzoek en aanwijzingen; ze voorspelt geen vondsten.',
      'La densidad del patrimonio registrado refleja la cobertura de avisos, prospecciones y declaraciones; no predice hallazgos.'],
    ['densityMethod', '1 km British National Grid cells; fewer than five distinct records suppressed. Cell centres are not site locations. No cell popups or exports.',
      'Celloedd 1 km y Grid Cenedlaethol Prydeinig; cuddir llai na phum cofnod gwahanol. Nid lleoliadau safleoedd yw canol y celloedd. Dim ffenestri naid nac allforion celloedd.',
      'Mailles de 1 km du British National Grid ; moins de cinq enregistrements distincts masqués. Les centres des mailles ne sont pas des emplacements de sites. Ni fenêtres ni exports par maille.',
      '1-km-Zellen des British National Grid; weniger als fünf verschiedene Einträge werden unterdrückt. Zellmittelpunkte sind keine Fundstellen. Keine Zell-Popups oder Exporte.',
      'Cellen van 1 km in het British National Grid; minder dan vijf afzonderlijke records weggelaten. Celmiddens zijn geen vindplaatsen. Geen pop-ups of exports per cel.',
      'Celdas de 1 km de la British National Grid; se omiten menos de cinco registros distintos. Los centros de celda no son ubicaciones de yacimientos. Sin ventanas ni exportaciones por celda.'],
    ['englandUnit', 'Distinct scheduled monument designations per retained cell',
      'Dynodiadau henebion cofrestredig gwahanol ym mhob cell a gadwyd',
      'Classements distincts de monuments protégés par maille conservée',
      'Verschiedene Ausweisungen geschützter Bodendenkmale je behaltener Zelle',
      'Afzonderlijke aanwijzingen van beschermde monumenten per behouden cel',
      'Declaraciones distintas de monumentos protegidos por celda conservada'],
    ['walesUnit', 'Distinct NMRW terrestrial site records per retained cell (filtered public subset)',
      'Cofnodion safleoedd daearol NMRW gwahanol ym mhob cell a gadwyd (is-set cyhoeddus wedi’i hidlo)',
      'Fiches distinctes de sites terrestres du NMRW par maille conservée (sous-ensemble public filtré)',
      'Verschiedene NMRW-Landfundstelleneinträge je behaltener Zelle (gefilterte öffentliche Teilmenge)',
      'Afzonderlijke NMRW-records van terreinvindplaatsen per behouden cel (gefilterde openbare subset)',
      'Registros distintos de yacimientos terrestres del NMRW por celda conservada (subconjunto público filtrado)'],
    ['findsNote', 'Only your own saved finds and sites, processed on this device. Nothing is uploaded.',
      'Dim ond eich darganfyddiadau a’ch safleoedd eich hun, wedi’u prosesu ar y ddyfais hon. Ni chaiff dim ei lanlwytho.',
      'Uniquement vos propres trouvailles et sites enregistrés, traités sur cet appareil. Rien n’est envoyé.',
      'Nur Ihre eigenen gespeicherten Funde und Fundstellen, auf diesem Gerät verarbeitet. Nichts wird hochgeladen.',
      'Alleen uw eigen opgeslagen vondsten en vindplaatsen, verwerkt op dit apparaat. Er wordt niets geüpload.',
      'Solo tus propios hallazgos y sitios guardados, procesados en este dispositivo. No se sube nada.'],
    ['zoomNote', 'Shown at zooms 5–11; hidden from zoom 12.', 'Yn cael ei dangos ar chwyddiadau 5–11; yn cuddio o chwyddiad 12.',
      'Affichée aux zooms 5 à 11 ; masquée à partir du zoom 12.', 'Sichtbar bei Zoomstufen 5–11; ab Zoomstufe 12 ausgeblendet.',
      'Zichtbaar op zoomniveaus 5–11; verborgen vanaf zoomniveau 12.', 'Visible en los zooms 5–11; oculta desde el zoom 12.'],
    ['findsZoom', 'Shown at zooms 5–13; fades out by zoom 14.', 'Yn cael ei dangos ar chwyddiadau 5–13; yn pylu erbyn chwyddiad 14.',
      'Affichée aux zooms 5 à 13 ; s’estompe d’ici le zoom 14.', 'Sichtbar bei Zoomstufen 5–13; bis Zoomstufe 14 ausgeblendet.',
      'Zichtbaar op zoomniveaus 5–13; vervaagt tot zoomniveau 14.', 'Visible en los zooms 5–13; se desvanece hacia el zoom 14.'],
    ['hillfortNote',
      'Research snapshot 2012–2016, not statutory designations. This copy does not carry the atlas’s interpretation status, so no hillfort is marked as confirmed or possible. Adapted selected fields and rounded coordinates: CC BY-SA 4.0, no additional restrictions.',
      'Ciplun ymchwil 2012–2016, nid dynodiadau statudol. Nid yw’r copi hwn yn cynnwys statws dehongli’r atlas, felly ni nodir unrhyw fryngaer fel un wedi’i chadarnhau neu bosibl. Meysydd dethol wedi’u haddasu a chyfesurynnau wedi’u talgrynnu: CC BY-SA 4.0, dim cyfyngiadau ychwanegol.',
      'Instantané de recherche 2012–2016, sans valeur de protection légale. Cette copie ne reprend pas le statut d’interprétation de l’atlas ; aucun fort n’est donc marqué comme confirmé ou possible. Champs choisis adaptés et coordonnées arrondies : CC BY-SA 4.0, sans restriction supplémentaire.',
      'Forschungsstand 2012–2016, keine gesetzlichen Unterschutzstellungen. Diese Kopie enthält den Deutungsstatus des Atlas nicht; keine Wallanlage ist daher als bestätigt oder möglich markiert. Ausgewählte Felder angepasst, Koordinaten gerundet: CC BY-SA 4.0, keine zusätzlichen Einschränkungen.',
      'Onderzoeksmomentopname 2012–2016, geen wettelijke aanwijzingen. Deze kopie bevat de interpretatiestatus van de atlas niet, dus geen heuvelfort is als bevestigd of mogelijk gemarkeerd. Geselecteerde velden aangepast en coördinaten afgerond: CC BY-SA 4.0, geen aanvullende beperkingen.',
      'Instantánea de investigación 2012–2016, no declaraciones legales. Esta copia no incluye el estado de interpretación del atlas, así que ningún castro se marca como confirmado o posible. Campos seleccionados adaptados y coordenadas redondeadas: CC BY-SA 4.0, sin restricciones adicionales.'],
    ['hillfortExportNote',
      'Adapted by Corvane: selected fields and rounded coordinates. CC BY-SA 4.0; no additional restrictions. ' + ATLAS,
      'Addaswyd gan Corvane: meysydd dethol a chyfesurynnau wedi’u talgrynnu. CC BY-SA 4.0; dim cyfyngiadau ychwanegol. ' + ATLAS,
      'Adapté par Corvane : champs choisis et coordonnées arrondies. CC BY-SA 4.0 ; sans restriction supplémentaire. ' + ATLAS,
      'Angepasst von Corvane: ausgewählte Felder und gerundete Koordinaten. CC BY-SA 4.0; keine zusätzlichen Einschränkungen. ' + ATLAS,
      'Aangepast door Corvane: geselecteerde velden en afgeronde coördinaten. CC BY-SA 4.0; geen aanvullende beperkingen. ' + ATLAS,
      'Adaptado por Corvane: campos seleccionados y coordenadas redondeadas. CC BY-SA 4.0; sin restricciones adicionales. ' + ATLAS],
    ['hillfortData', 'Get adapted hillfort data (CC BY-SA 4.0)', 'Cael data bryngaerau wedi’u haddasu (CC BY-SA 4.0)',
      'Obtenir les données adaptées des forts (CC BY-SA 4.0)', 'Angepasste Wallanlagendaten holen (CC BY-SA 4.0)',
      'Aangepaste heuvelfortgegevens ophalen (CC BY-SA 4.0)', 'Obtener los datos adaptados de castros (CC BY-SA 4.0)'],
    ['exportError', 'Data could not be exported. Please try again.', 'Methu allforio’r data. Rhowch gynnig arall arni.',
      'Les données n’ont pas pu être exportées. Veuillez réessayer.', 'Die Daten konnten nicht exportiert werden. Bitte erneut versuchen.',
      'De gegevens konden niet worden geëxporteerd. Probeer het opnieuw.', 'No se pudieron exportar los datos. Inténtalo de nuevo.'],
    ['possible', 'Possible hillfort', 'Bryngaer bosibl', 'Fort possible', 'Mögliche Wallanlage', 'Mogelijk heuvelfort', 'Posible castro'],
    ['confirmed', 'Confirmed hillfort interpretation', 'Dehongliad bryngaer wedi’i gadarnhau', 'Interprétation de fort confirmée',
      'Bestätigte Deutung als Wallanlage', 'Bevestigde interpretatie als heuvelfort', 'Interpretación de castro confirmada'],
    ['interpretation', 'Source interpretation', 'Dehongliad y ffynhonnell', 'Interprétation de la source', 'Deutung der Quelle',
      'Interpretatie van de bron', 'Interpretación de la fuente'],
    ['notStated', 'Not stated by source', 'Heb ei nodi gan y ffynhonnell', 'Non précisé par la source', 'Von der Quelle nicht angegeben',
      'Niet vermeld door de bron', 'No indicado por la fuente'],
    ['record', 'Open source record', 'Agor cofnod y ffynhonnell', 'Ouvrir la fiche source', 'Quelleneintrag öffnen',
      'Bronrecord openen', 'Abrir el registro de la fuente'],
    ['hillfortPopupNote', 'Atlas inclusion is not permission to detect or dig. Check statutory protection and obtain permission.',
      'Nid yw cynnwys yn yr atlas yn ganiatâd i chwilio â datgelydd na chloddio. Gwiriwch warchodaeth statudol a chael caniatâd.',
      'Figurer dans l’atlas n’autorise ni la détection ni les fouilles. Vérifiez la protection légale et obtenez une autorisation.',
      'Die Aufnahme in den Atlas ist keine Erlaubnis zum Sondeln oder Graben. Prüfen Sie den gesetzlichen Schutz und holen Sie eine Genehmigung ein.',
      'Opname in de atlas is geen toestemming om te detecteren of te graven. Controleer de wettelijke bescherming en vraag toestemming.',
      'Figurar en el atlas no autoriza a detectar ni a excavar. Comprueba la protección legal y obtén permiso.'],
    ['confidence', 'Source certainty / confidence', 'Sicrwydd / hyder y ffynhonnell', 'Certitude / confiance de la source',
      'Sicherheit / Zuverlässigkeit der Quelle', 'Zekerheid / betrouwbaarheid van de bron', 'Certeza / confianza de la fuente'],
    ['roadsPopupNote', 'Reconstructed ancient roads are not rights of way or detecting permission. Coverage and confidence vary.',
      'Nid yw ffyrdd hynafol wedi’u hail-greu yn hawliau tramwy nac yn ganiatâd i chwilio â datgelydd. Mae’r cwmpas a’r hyder yn amrywio.',
      'Les voies antiques reconstituées ne sont ni des droits de passage ni une autorisation de détection. Couverture et fiabilité variables.',
      'Rekonstruierte antike Straßen sind weder Wegerechte noch eine Sondelerlaubnis. Abdeckung und Zuverlässigkeit schwanken.',
      'Gereconstrueerde antieke wegen zijn geen recht van overpad of detectietoestemming. Dekking en betrouwbaarheid verschillen.',
      'Las vías antiguas reconstruidas no son servidumbres de paso ni permiso para detectar. La cobertura y la fiabilidad varían.'],
    ['roadsNote',
      'Reconstructed roads are not rights of way or detecting permission. Coverage and confidence vary. Clipped, simplified and rounded by Corvane; original bibliographic fields retained. Masks: Natural Earth (public domain); Eurostat / European Commission and Federal Agency for Cartography and Geodesy (BKG) via geoBoundaries (CC BY 4.0 / dl-de/by-2.0).',
      'Nid yw ffyrdd wedi’u hail-greu yn hawliau tramwy nac yn ganiatâd i chwilio â datgelydd. Mae’r cwmpas a’r hyder yn amrywio. Wedi’u tocio, eu symleiddio a’u talgrynnu gan Corvane; cadwyd y meysydd llyfryddol gwreiddiol. Masgiau: Natural Earth (parth cyhoeddus); Eurostat / European Commission a Federal Agency for Cartography and Geodesy (BKG) drwy geoBoundaries (CC BY 4.0 / dl-de/by-2.0).',
      'Les voies reconstituées ne sont ni des droits de passage ni une autorisation de détection. Couverture et fiabilité variables. Découpées, simplifiées et arrondies par Corvane ; champs bibliographiques d’origine conservés. Masques : Natural Earth (domaine public) ; Eurostat / Commission européenne et Office fédéral de cartographie et de géodésie (BKG) via geoBoundaries (CC BY 4.0 / dl-de/by-2.0).',
      'Rekonstruierte Straßen sind weder Wegerechte noch eine Sondelerlaubnis. Abdeckung und Zuverlässigkeit schwanken. Von Corvane zugeschnitten, vereinfacht und gerundet; ursprüngliche bibliografische Felder beibehalten. Masken: Natural Earth (gemeinfrei); Eurostat / Europäische Kommission und Bundesamt für Kartographie und Geodäsie (BKG) über geoBoundaries (CC BY 4.0 / dl-de/by-2.0).',
      'Gereconstrueerde wegen zijn geen recht van overpad of detectietoestemming. Dekking en betrouwbaarheid verschillen. Bijgesneden, vereenvoudigd en afgerond door Corvane; oorspronkelijke bibliografische velden behouden. Maskers: Natural Earth (publiek domein); Eurostat / Europese Commissie en Federal Agency for Cartography and Geodesy (BKG) via geoBoundaries (CC BY 4.0 / dl-de/by-2.0).',
      'Las vías reconstruidas no son servidumbres de paso ni permiso para detectar. La cobertura y la fiabilidad varían. Recortadas, simplificadas y redondeadas por Corvane; se conservan los campos bibliográficos originales. Máscaras: Natural Earth (dominio público); Eurostat / Comisión Europea y Agencia Federal de Cartografía y Geodesia (BKG) mediante geoBoundaries (CC BY 4.0 / dl-de/by-2.0).'],
    // Great Britain's copy: where it stops and the shoreline it was clipped to.
    ['roadsGBNote',
      'Reconstructed roads are not rights of way or detecting permission. Coverage and confidence vary. This copy covers England, Wales and southern Scotland only: nothing north of about 56° N, and in Cornwall only the road into Launceston. Clipped to land on the GSHHG shoreline (Wessel and Smith 1996, LGPL 3.0), simplified and rounded by Corvane; original bibliographic fields retained.',
      'Nid yw ffyrdd wedi’u hail-greu yn hawliau tramwy nac yn ganiatâd i chwilio â datgelydd. Mae’r cwmpas a’r hyder yn amrywio. Mae’r copi hwn yn cwmpasu Lloegr, Cymru a de’r Alban yn unig: dim i’r gogledd o tua 56° G, ac yng Nghernyw dim ond y ffordd i mewn i Launceston. Wedi’u tocio i’r tir ar draethlin GSHHG (Wessel a Smith 1996, LGPL 3.0), eu symleiddio a’u talgrynnu gan Corvane; cadwyd y meysydd llyfryddol gwreiddiol.',
      'Les voies reconstituées ne sont ni des droits de passage ni une autorisation de détection. Couverture et fiabilité variables. Cette copie couvre seulement l’Angleterre, le pays de Galles et le sud de l’Écosse : rien au nord d’environ 56° N et, en Cornouailles, seulement la voie qui entre à Launceston. Découpées sur le trait de côte GSHHG (Wessel et Smith 1996, LGPL 3.0), simplifiées et arrondies par Corvane ; champs bibliographiques d’origine conservés.',
      'Rekonstruierte Straßen sind weder Wegerechte noch eine Sondelerlaubnis. Abdeckung und Zuverlässigkeit schwanken. Diese Kopie umfasst nur England, Wales und Südschottland: nichts nördlich von etwa 56° N, in Cornwall nur die Straße nach Launceston. Von Corvane an der GSHHG-Küstenlinie (Wessel und Smith 1996, LGPL 3.0) zugeschnitten, vereinfacht und gerundet; ursprüngliche bibliografische Felder beibehalten.',
      'Gereconstrueerde wegen zijn geen recht van overpad of detectietoestemming. Dekking en betrouwbaarheid verschillen. Deze kopie beslaat alleen Engeland, Wales en het zuiden van Schotland: niets ten noorden van ongeveer 56° NB, en in Cornwall alleen de weg naar Launceston. Bijgesneden op de GSHHG-kustlijn (Wessel en Smith 1996, LGPL 3.0), vereenvoudigd en afgerond door Corvane; oorspronkelijke bibliografische velden behouden.',
      'Las vías reconstruidas no son servidumbres de paso ni permiso para detectar. La cobertura y la fiabilidad varían. Esta copia solo cubre Inglaterra, Gales y el sur de Escocia: nada al norte de unos 56° N y, en Cornualles, solo la vía que entra en Launceston. Recortadas sobre la línea de costa GSHHG (Wessel y Smith 1996, LGPL 3.0), simplificadas y redondeadas por Corvane; se conservan los campos bibliográficos originales.'],
    ['historicNote', 'Historic cartography may be incomplete or misaligned. It does not establish access or permission. Online display only; no offline downloads.',
      'Gall cartograffeg hanesyddol fod yn anghyflawn neu’n gam. Nid yw’n sefydlu mynediad na chaniatâd. Dangos ar-lein yn unig; dim lawrlwytho all-lein.',
      'La cartographie ancienne peut être incomplète ou mal calée. Elle n’établit ni accès ni autorisation. Affichage en ligne uniquement ; pas de téléchargement hors ligne.',
      'Historische Karten können unvollständig oder verschoben sein. Sie begründen weder Zugang noch Erlaubnis. Nur online angezeigt; keine Offline-Downloads.',
      'Historische kaarten kunnen onvolledig of verschoven zijn. Ze geven geen toegang of toestemming. Alleen online weergave; geen offline downloads.',
      'La cartografía histórica puede estar incompleta o desplazada. No establece acceso ni permiso. Solo visualización en línea; sin descargas sin conexión.'],
    ['creditsTitle', 'Recorded heritage and historic layer packs', 'Pecynnau haenau treftadaeth gofnodedig a hanesyddol',
      'Packs de couches du patrimoine recensé et historiques', 'Ebenenpakete zu erfassten Denkmalen und historischen Karten',
      'Laagpakketten met geregistreerd erfgoed en historische kaarten', 'Paquetes de capas de patrimonio registrado e históricas'],
    // Pack names.
    ['heatName', 'Recorded heritage density · England designations', 'Dwysedd treftadaeth gofnodedig · dynodiadau Lloegr',
      'Densité du patrimoine recensé · protections en Angleterre', 'Dichte erfasster Denkmale · Ausweisungen in England',
      'Dichtheid geregistreerd erfgoed · aanwijzingen in Engeland', 'Densidad del patrimonio registrado · declaraciones de Inglaterra'],
    ['walesHeatName', 'Recorded heritage density · Wales recorded sites', 'Dwysedd treftadaeth gofnodedig · safleoedd cofnodedig Cymru',
      'Densité du patrimoine recensé · sites recensés au pays de Galles', 'Dichte erfasster Denkmale · erfasste Fundstellen in Wales',
      'Dichtheid geregistreerd erfgoed · geregistreerde plekken in Wales', 'Densidad del patrimonio registrado · sitios registrados de Gales'],
    ['hillforts', 'Hillforts', 'Bryngaerau', 'Forts de hauteur', 'Wallanlagen', 'Heuvelforten', 'Castros'],
    ['roadsGB', 'Roman roads · Great Britain', 'Ffyrdd Rhufeinig · Prydain Fawr', 'Voies romaines · Grande-Bretagne',
      'Römerstraßen · Großbritannien', 'Romeinse wegen · Groot-Brittannië', 'Vías romanas · Gran Bretaña'],
    ['roadsEurope', 'Roman roads · covered Europe', 'Ffyrdd Rhufeinig · Ewrop a gwmpesir', 'Voies romaines · Europe couverte',
      'Römerstraßen · abgedecktes Europa', 'Romeinse wegen · gedekt Europa', 'Vías romanas · Europa cubierta'],
    ['etat', 'État-major 1820–1866'],
    ['cassini', 'Cassini · BnF / IGN'],
    ['siegfried', 'Siegfried historic map', 'Map hanesyddol Siegfried', 'Carte historique Siegfried', 'Historische Siegfriedkarte',
      'Historische Siegfriedkaart', 'Mapa histórico Siegfried'],
    ['dufour', 'Dufour historic map', 'Map hanesyddol Dufour', 'Carte historique Dufour', 'Historische Dufourkarte',
      'Historische Dufourkaart', 'Mapa histórico Dufour'],
    ['uraufnahme', 'Preußische Uraufnahme 1836–1850'],
    ['findsName', 'My finds density', 'Dwysedd fy narganfyddiadau', 'Densité de mes trouvailles', 'Dichte meiner Funde',
      'Dichtheid van mijn vondsten', 'Densidad de mis hallazgos'],
    ['findsCredit', 'Density: your private finds and sites', 'Dwysedd: eich darganfyddiadau a’ch safleoedd preifat',
      'Densité : vos trouvailles et sites privés', 'Dichte: Ihre privaten Funde und Fundstellen',
      'Dichtheid: uw privévondsten en -vindplaatsen', 'Densidad: tus hallazgos y sitios privados'],
    ['privateLicence', 'Your records; private to this device', 'Eich cofnodion; preifat i’r ddyfais hon',
      'Vos données ; privées sur cet appareil', 'Ihre Einträge; privat auf diesem Gerät',
      'Uw eigen gegevens; privé op dit apparaat', 'Tus registros; privados en este dispositivo'],
    // Region words.
    ['england', 'England', 'Lloegr', 'Angleterre', 'England', 'Engeland', 'Inglaterra'],
    ['wales', 'Wales', 'Cymru', 'Pays de Galles', 'Wales', 'Wales', 'Gales'],
    ['britainIreland', 'Britain and Ireland', 'Prydain ac Iwerddon', 'Grande-Bretagne et Irlande', 'Großbritannien und Irland',
      'Groot-Brittannië en Ierland', 'Gran Bretaña e Irlanda'],
    ['greatBritain', 'Great Britain', 'Prydain Fawr', 'Grande-Bretagne', 'Großbritannien', 'Groot-Brittannië', 'Gran Bretaña'],
    ['coveredEurope', 'Covered Europe', 'Ewrop a gwmpesir', 'Europe couverte', 'Abgedecktes Europa', 'Gedekt Europa', 'Europa cubierta'],
    ['france', 'France', 'Ffrainc', 'France', 'Frankreich', 'Frankrijk', 'Francia'],
    ['switzerland', 'Switzerland', 'Y Swistir', 'Suisse', 'Schweiz', 'Zwitserland', 'Suiza'],
    ['germany', 'Germany', 'Yr Almaen', 'Allemagne', 'Deutschland', 'Duitsland', 'Alemania'],
    ['worldwide', 'Worldwide', 'Byd-eang', 'Monde entier', 'Weltweit', 'Wereldwijd', 'Todo el mundo'],
    ['unitedStates', 'United States', 'Yr Unol Daleithiau', 'États-Unis', 'Vereinigte Staaten', 'Verenigde Staten', 'Estados Unidos'],
    ['belgium', 'Belgium', 'Gwlad Belg', 'Belgique', 'Belgien', 'België', 'Bélgica'],
    ['austria', 'Austria', 'Awstria', 'Autriche', 'Österreich', 'Oostenrijk', 'Austria'],
    ['czechia', 'Czechia', 'Tsiecia', 'Tchéquie', 'Tschechien', 'Tsjechië', 'Chequia'],
    ['norway', 'Norway', 'Norwy', 'Norvège', 'Norwegen', 'Noorwegen', 'Noruega'],
    ['canada', 'Canada', 'Canada', 'Canada', 'Kanada', 'Canada', 'Canadá'],
    ['terrain', 'terrain', 'tirwedd', 'relief', 'Gelände', 'terrein', 'relieve'],
  ];

  // National relief layers: licence names (English everywhere), country words and names.
  const LICENCES = {
    ea: 'Open Government Licence v3', 'fr-alti': 'Licence Ouverte 2.0', 'fr-hd': 'Licence Ouverte 2.0',
    wallonia: 'CC BY 4.0', austria: 'CC BY 4.0', bavaria: 'CC BY 4.0', nrw: 'dl-de/zero-2.0', saxony: 'dl-de/by-2.0',
    swiss: 'swisstopo geodata terms of use', czechia: 'ČÚZK open data terms', norway: 'CC BY 4.0; offline not enabled',
    canada: 'Open Government Licence – Canada', usgs: 'Public domain',
  };
  // National layer name → country word.
  const COUNTRY_OF = {
    England: 'england', France: 'france', Wallonia: 'belgium', Austria: 'austria', Bavaria: 'germany',
    'North Rhine-Westphalia': 'germany', Saxony: 'germany', Switzerland: 'switzerland', Czechia: 'czechia',
    Norway: 'norway', Canada: 'canada', 'United States': 'unitedStates',
  };
  // National id → country word, for the "Country · terrain" names.
  const NATIONAL_COUNTRY = {
    ea: 'england', swiss: 'switzerland', usgs: 'unitedStates', austria: 'austria', czechia: 'czechia', norway: 'norway',
    canada: 'canada', wallonia: 'belgium', bavaria: 'germany', nrw: 'germany', saxony: 'germany',
  };
  const FRENCH = { 'fr-alti': 'RGE ALTI', 'fr-alti-nord': 'RGE ALTI (N)', 'fr-hd': 'LiDAR HD', 'fr-hd-nord': 'LiDAR HD (N)' };

  const LANGS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];
  const single = {};
  LANGS.forEach((lang) => {
    single[lang] = {};
    for (const id of Object.keys(LICENCES)) single[lang]['layers.licences.' + id] = LICENCES[id];
  });

  // Names built from each language's own words, so a later language pack edit carries through.
  function derive(strings) {
    const word = (suffix) => strings['layers.' + suffix];
    const out = {};
    if (typeof word('terrain') !== 'string') return out;
    for (const name of Object.keys(COUNTRY_OF)) out['layers.countries.' + name] = word(COUNTRY_OF[name]);
    for (const id of Object.keys(NATIONAL_COUNTRY)) out['layers.national.' + id] = word(NATIONAL_COUNTRY[id]) + ' · ' + word('terrain');
    for (const id of Object.keys(FRENCH)) out['layers.layerNames.' + id] = word('france') + ' · ' + FRENCH[id];
    return out;
  }

  const table = { prefix: 'layers.', rows: WORDS, single, derive };
  (window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push(table);

  // ---- CVLayerStrings ---------------------------------------------------------------------

  const english = WORDS.map((row) => row[1]);
  const defaults = {};
  WORDS.forEach((row, i) => { defaults[row[0]] = english[i]; });
  const englishDerived = derive(Object.fromEntries(WORDS.map((row, i) => ['layers.' + row[0], english[i]])));
  const group = (prefix) => {
    const out = {};
    for (const key of Object.keys(englishDerived)) if (key.startsWith(prefix)) out[key.slice(prefix.length)] = englishDerived[key];
    return out;
  };
  const tree = Object.assign({}, defaults, {
    layerNames: group('layers.layerNames.'),
    countries: group('layers.countries.'),
    national: group('layers.national.'),
    licences: Object.assign({}, LICENCES),
  });

  // Current translation when the catalogue holds one, else the British English default.
  function current(key, fallback) {
    const I18n = window.CVI18n;
    if (!I18n || typeof I18n.t !== 'function') return fallback;
    const text = I18n.t(key);
    return typeof text === 'string' && text !== key ? text : fallback;
  }

  const order = []; // [key, default] in declaration order
  function view(node, path) {
    const out = {};
    for (const name of Object.keys(node)) {
      const value = node[name];
      const key = path + name;
      if (value && typeof value === 'object') {
        Object.defineProperty(out, name, { value: view(value, key + '.'), enumerable: true });
      } else {
        order.push([key, value]);
        Object.defineProperty(out, name, { get: () => current(key, value), enumerable: true });
      }
    }
    return Object.freeze(out);
  }
  const strings = view(tree, 'layers.');

  /** The first key, in declaration order, whose default or current translation is `text`. */
  function keyFor(text) {
    if (typeof text !== 'string' || !text) return undefined;
    for (const [key, fallback] of order) if (fallback === text || current(key, fallback) === text) return key;
    return undefined;
  }

  /** The current text of a `layers.` key (or any key), with its default when the catalogue lacks it. */
  function text(key) {
    for (const [k, fallback] of order) if (k === key) return current(k, fallback);
    return current(key, key);
  }

  // The view's getters already read live; the two helpers join them on the published record.
  const record = {};
  for (const name of Object.keys(strings)) Object.defineProperty(record, name, Object.getOwnPropertyDescriptor(strings, name));
  record.keyFor = keyFor;
  record.text = text;
  window.CVLayerStrings = Object.freeze(record);
})();
