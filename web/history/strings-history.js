// Texts of the historic map pack (`history.`): its name, the compare row, the edition badge and
// the note. Columns: en-GB, cy, fr, de, nl, es. Every language but British English is a
// machine-assisted draft awaiting review by a native speaker; the sheets' place names and the
// survey's name stay as published.
(function () {
  'use strict';

  (window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({ prefix: 'history.', rows: [
    ['name', 'Berlin–Hancock historical topo · 1944', 'Map topo hanesyddol Berlin–Hancock · 1944',
      'Carte topographique historique Berlin–Hancock · 1944', 'Historische topografische Karte Berlin–Hancock · 1944',
      'Historische topografische kaart Berlin–Hancock · 1944', 'Mapa topográfico histórico Berlin–Hancock · 1944'],
    ['compare', 'Compare history / terrain', 'Cymharu hanes / tirwedd', 'Comparer histoire / relief',
      'Geschichte / Gelände vergleichen', 'Geschiedenis / terrein vergelijken', 'Comparar historia / relieve'],
    ['showHistory', 'Show history', 'Dangos hanes', 'Afficher l’histoire', 'Geschichte zeigen', 'Geschiedenis tonen',
      'Mostrar historia'],
    ['showTerrain', 'Show terrain', 'Dangos tirwedd', 'Afficher le relief', 'Gelände zeigen', 'Terrein tonen',
      'Mostrar relieve'],
    ['note',
      '1944 editions; Berlin imprint 1958 / Hancock imprint 1956; 1:24,000. Berlin NY / Hancock MA only. Scan sampling 2.032 m; ground accuracy unknown. Historical context, not access or detecting permission.',
      'Argraffiadau 1944; argraffnod Berlin 1958 / argraffnod Hancock 1956; 1:24,000. Berlin NY / Hancock MA yn unig. Samplu’r sgan 2.032 m; cywirdeb ar y tir yn anhysbys. Cyd-destun hanesyddol, nid caniatâd mynediad na chaniatâd i chwilio â datgelydd.',
      'Éditions de 1944 ; tirage Berlin 1958 / tirage Hancock 1956 ; 1:24 000. Berlin NY / Hancock MA uniquement. Échantillonnage du scan 2,032 m ; précision au sol inconnue. Contexte historique, ni autorisation d’accès ni autorisation de détection.',
      'Ausgaben von 1944; Druckvermerk Berlin 1958 / Hancock 1956; 1:24.000. Nur Berlin NY / Hancock MA. Scan-Auflösung 2,032 m; Lagegenauigkeit unbekannt. Historischer Kontext, keine Zugangs- oder Sondelerlaubnis.',
      'Edities van 1944; drukjaar Berlin 1958 / Hancock 1956; 1:24.000. Alleen Berlin NY / Hancock MA. Scanresolutie 2,032 m; nauwkeurigheid op het terrein onbekend. Historische context, geen toestemming voor toegang of detectie.',
      'Ediciones de 1944; impresión Berlin 1958 / Hancock 1956; 1:24.000. Solo Berlin NY / Hancock MA. Muestreo del escaneo 2,032 m; precisión sobre el terreno desconocida. Contexto histórico, no permiso de acceso ni de detección.'],
    ['imprint', 'Imprint', 'Argraffnod', 'Tirage', 'Druckvermerk', 'Drukjaar', 'Impresión'],
  ] });
})();
