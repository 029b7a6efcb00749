// Texts of the scheduled-monument module that its language-pack keys do not cover.
(window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
  prefix: 'cover.',
  rows: [
    ['outsideNone',
      'This copy has no protected-site data. In Wales check Cadw, Scotland HES, NI DfC.',
      'Nid oes data safleoedd gwarchodedig yn y copi hwn. Yng Nghymru gwiriwch Cadw, yn yr Alban HES, yng Ngogledd Iwerddon DfC.',
      'Cette copie ne contient aucune donnée de sites protégés. Au pays de Galles, consultez Cadw\u202f; en Écosse, HES\u202f; en Irlande du Nord, DfC.',
      'Diese Kopie enthält keine Daten zu geschützten Stätten. In Wales prüfen Sie Cadw, in Schottland HES, in Nordirland DfC.',
      'Deze kopie bevat geen gegevens over beschermde locaties. Controleer in Wales Cadw, in Schotland HES, in Noord-Ierland DfC.',
      'Esta copia no tiene datos de sitios protegidos. En Gales consulta Cadw; en Escocia, HES; en Irlanda del Norte, DfC.']
  ]
});
