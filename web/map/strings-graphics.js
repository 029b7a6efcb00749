// Texts of the notice shown when the map's graphics (WebGL) cannot start or are lost.
(window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
  prefix: 'graphics.',
  rows: [
    ['title', 'The map cannot be drawn', 'Does dim modd llunio’r map', 'La carte ne peut pas être affichée',
      'Die Karte kann nicht gezeichnet werden', 'De kaart kan niet worden getekend', 'No se puede dibujar el mapa'],
    ['lostTitle', 'The map’s graphics have stopped', 'Mae graffeg y map wedi stopio',
      'L’affichage graphique de la carte s’est interrompu', 'Die Kartengrafik wurde unterbrochen',
      'De graphics van de kaart zijn gestopt', 'Los gráficos del mapa se han detenido'],
    ['window',
      'The map’s graphics (WebGL) could not start on this computer. Updating the graphics driver may help; then start Corvane Maps again.',
      'Methodd graffeg y map (WebGL) â dechrau ar y cyfrifiadur hwn. Gall diweddaru gyrrwr y cerdyn graffeg helpu; yna dechreuwch Corvane Maps eto.',
      'L’affichage graphique de la carte (WebGL) n’a pas pu démarrer sur cet ordinateur. Mettre à jour le pilote graphique peut aider\u202f; relancez ensuite Corvane Maps.',
      'Die Kartengrafik (WebGL) konnte auf diesem Computer nicht starten. Ein aktueller Grafiktreiber kann helfen; starten Sie Corvane Maps danach neu.',
      'De graphics van de kaart (WebGL) konden op deze computer niet starten. Het bijwerken van het grafische stuurprogramma kan helpen; start Corvane Maps daarna opnieuw.',
      'Los gráficos del mapa (WebGL) no han podido iniciarse en este ordenador. Actualizar el controlador gráfico puede ayudar; después, vuelve a abrir Corvane Maps.'],
    ['browser',
      'The map’s graphics (WebGL) could not start in this browser on this computer. Turn on WebGL or hardware acceleration in the browser’s settings, then reload the page.',
      'Methodd graffeg y map (WebGL) â dechrau yn y porwr hwn ar y cyfrifiadur hwn. Trowch WebGL neu gyflymu caledwedd ymlaen yng ngosodiadau’r porwr, yna ail-lwythwch y dudalen.',
      'L’affichage graphique de la carte (WebGL) n’a pas pu démarrer dans ce navigateur sur cet ordinateur. Activez WebGL ou l’accélération matérielle dans les paramètres du navigateur, puis rechargez la page.',
      'Die Kartengrafik (WebGL) konnte in diesem Browser auf diesem Computer nicht starten. Aktivieren Sie WebGL oder die Hardwarebeschleunigung in den Browsereinstellungen und laden Sie die Seite neu.',
      'De graphics van de kaart (WebGL) konden in deze browser op deze computer niet starten. Zet WebGL of hardwareversnelling aan in de instellingen van de browser en laad de pagina opnieuw.',
      'Los gráficos del mapa (WebGL) no han podido iniciarse en este navegador en este ordenador. Activa WebGL o la aceleración por hardware en la configuración del navegador y vuelve a cargar la página.'],
    ['still', 'Search and the panel still work.', 'Mae’r chwilio a’r panel yn dal i weithio.',
      'La recherche et le panneau fonctionnent toujours.', 'Suche und Seitenleiste funktionieren weiterhin.',
      'Zoeken en het paneel werken nog steeds.', 'La búsqueda y el panel siguen funcionando.']
  ]
});
