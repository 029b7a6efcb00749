// German.
(window.CV_I18N = window.CV_I18N || {})["de"] = {
  meta: { name: "Deutsch", review: "machine-assisted draft, awaiting review by a native speaker" },
  strings: {
    // -- common, unit, lang
    "common.close": "Schließen",
    "common.notNow": "Nicht jetzt",
    "common.cancel": "Abbrechen",
    "unit.m": "{n} m",
    "unit.km": "{n} km",
    "unit.mb": "{n} MB",
    "lang.label": "Sprache",
    "lang.device": "Gerätesprache ({lang})",
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    "panel.lidar": "LiDAR-Relief",
    "panel.grab": "Bedienfeld zeigen oder minimieren",
    "desktop.hidePanel": "Bedienfeld ausblenden",
    "desktop.showPanel": "Bedienfeld einblenden",
    "panel.view": "Ansicht",
    "view.national": "Standard",
    "view.hillshade": "Schattierung",
    "view.detail": "Detail",
    "view.slrm": "Relief",
    "view.svf": "Himmelssicht",
    "view.combined": "Kombiniert",
    "panel.strength": "Stärke",
    "panel.map": "Karte",
    "base.hybrid": "Hybrid",
    "base.sat": "Satellit",
    "base.topo": "Straßen",
    "panel.3d": "3D",
    "panel.off": "aus",
    "panel.exaggeration": "{n}×",
    "foot.sources": "Relief der nationalen Vermessungsbehörden; erweiterte Ansichten aus offenen LiDAR-Befliegungen.",
    "foot.sources.at": "Relief der nationalen Vermessungsbehörden; erweiterte Ansichten für England, die Vereinigten Staaten, die Niederlande, Neuseeland, Kanada, Dänemark und Österreich aus offenen LiDAR-Befliegungen.",
    "foot.safety": "Das Relief zeigt die Form des Geländes, nicht, was dort erlaubt ist. Prüfen Sie Zugang und Schutzstatus, bevor Sie hingehen, sondeln oder graben.",
    "foot.terms": "Nutzungsbedingungen",
    "foot.privacy": "Datenschutz",
    "foot.support": "Hilfe",
    "peek.label": "Kurzer Blick",
    "peek.title": "Gedrückt halten, um die Karte ohne Relief zu sehen",
    "map.prototype": "Prototyp",
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
