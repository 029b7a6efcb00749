// The usage-counts switch's own texts (counts.*), in the six languages, queued for the
// translation runtime, which adds them to each pack without overwriting any.
(window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
  prefix: 'counts.',
  rows: [
    ['title', 'Anonymous usage counts', 'Cyfrifon defnydd dienw', 'Statistiques d’utilisation anonymes',
      'Anonyme Nutzungszahlen', 'Anonieme gebruikstellingen', 'Recuentos de uso anónimos'],
    ['toggle', 'Send anonymous usage counts', 'Anfon cyfrifon defnydd dienw', 'Envoyer des statistiques d’utilisation anonymes',
      'Anonyme Nutzungszahlen senden', 'Anonieme gebruikstellingen verzenden', 'Enviar recuentos de uso anónimos'],
    ['note',
      'Daily counts such as app opened, share failed or an error happened are sent, but never an error’s text.',
      'Anfonir cyfrifon dyddiol fel “agorwyd yr ap”, “methodd rhannu” neu “digwyddodd gwall”, ond byth destun gwall.',
      'Des comptes quotidiens comme «\u202fapplication ouverte\u202f», «\u202fpartage échoué\u202f» ou «\u202fune erreur est survenue\u202f» sont envoyés, mais jamais le texte d’une erreur.',
      'Gesendet werden tägliche Zahlen wie „App geöffnet“, „Teilen fehlgeschlagen“ oder „Ein Fehler ist aufgetreten“, aber nie der Text eines Fehlers.',
      'Dagelijkse tellingen zoals ‘app geopend’, ‘delen mislukt’ of ‘er ging iets mis’ worden verzonden, maar nooit de tekst van een fout.',
      'Se envían recuentos diarios como «app abierta», «error al compartir» o «se produjo un error», pero nunca el texto de un error.'],
    ['noTracking', 'No location or cross-app tracking.', 'Dim olrhain lleoliad nac olrhain rhwng apiau.',
      'Ni position ni suivi entre applications.', 'Kein Standort, kein App-übergreifendes Tracking.',
      'Geen locatie en geen tracking tussen apps.', 'Sin ubicación ni seguimiento entre apps.'],
    ['localOnly',
      'This version sends nothing: the counts stay on this device.',
      'Nid yw’r fersiwn hon yn anfon dim: mae’r cyfrifon yn aros ar y ddyfais hon.',
      'Cette version n’envoie rien\u202f: les comptes restent sur cet appareil.',
      'Diese Version sendet nichts: Die Zahlen bleiben auf diesem Gerät.',
      'Deze versie verzendt niets: de tellingen blijven op dit apparaat.',
      'Esta versión no envía nada: los recuentos se quedan en este dispositivo.'],
  ],
});
