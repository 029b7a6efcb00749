// Dutch.
(window.CV_I18N = window.CV_I18N || {})["nl"] = {
  meta: { name: "Nederlands", review: "machine-assisted draft, awaiting review by a native speaker" },
  strings: {
    // -- common, unit, lang
    "common.close": "Sluiten",
    "common.notNow": "Niet nu",
    "common.cancel": "Annuleren",
    "unit.m": "{n} m",
    "unit.km": "{n} km",
    "unit.mb": "{n} MB",
    "lang.label": "Taal",
    "lang.device": "Taal van het apparaat ({lang})",
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    "panel.lidar": "LiDAR-reliëf",
    "panel.grab": "Paneel tonen of minimaliseren",
    "desktop.hidePanel": "Paneel verbergen",
    "desktop.showPanel": "Paneel tonen",
    "panel.view": "Weergave",
    "view.national": "Standaard",
    "view.hillshade": "Schaduw",
    "view.detail": "Detail",
    "view.slrm": "Reliëf",
    "view.svf": "Hemelzicht",
    "view.combined": "Gecombineerd",
    "panel.strength": "Sterkte",
    "panel.map": "Kaart",
    "base.hybrid": "Hybride",
    "base.sat": "Satelliet",
    "base.topo": "Straten",
    "panel.3d": "3D",
    "panel.off": "uit",
    "panel.exaggeration": "{n}×",
    "foot.sources": "Reliëf van nationale karteringsdiensten; verbeterde weergaven uit open LiDAR-metingen.",
    "foot.sources.at": "Reliëf van nationale karteringsdiensten; verbeterde weergaven voor Engeland, de Verenigde Staten, Nederland, Nieuw-Zeeland, Canada, Denemarken en Oostenrijk uit open LiDAR-metingen.",
    "foot.safety": "Het reliëf toont de vorm van het terrein, niet wat daar mag. Controleer toegang en bescherming voordat u erheen gaat, detecteert of graaft.",
    "foot.terms": "Voorwaarden",
    "foot.privacy": "Privacy",
    "foot.support": "Ondersteuning",
    "peek.label": "Even kijken",
    "peek.title": "Ingedrukt houden om de kaart zonder reliëf te zien",
    "map.prototype": "Prototype",
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
