// Welsh.
(window.CV_I18N = window.CV_I18N || {})["cy"] = {
  meta: { name: "Cymraeg", review: "machine-assisted draft, awaiting review by a native speaker" },
  strings: {
    // -- common, unit, lang
    "common.close": "Cau",
    "common.notNow": "Dim nawr",
    "common.cancel": "Canslo",
    "unit.m": "{n} m",
    "unit.km": "{n} km",
    "unit.mb": "{n} MB",
    "lang.label": "Iaith",
    "lang.device": "Iaith y ddyfais ({lang})",
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    "panel.lidar": "Cerfwedd LiDAR",
    "panel.grab": "Dangos neu leihau’r panel",
    "desktop.hidePanel": "Cuddio’r panel",
    "desktop.showPanel": "Dangos y panel",
    "panel.view": "Golwg",
    "view.national": "Safonol",
    "view.hillshade": "Cysgod",
    "view.detail": "Manylder",
    "view.slrm": "Cerfwedd",
    "view.svf": "Golwg awyr",
    "view.combined": "Cyfunol",
    "panel.strength": "Cryfder",
    "panel.map": "Map",
    "base.hybrid": "Hybrid",
    "base.sat": "Lloeren",
    "base.topo": "Strydoedd",
    "panel.3d": "3D",
    "panel.off": "i ffwrdd",
    "panel.exaggeration": "{n}×",
    "foot.sources": "Cerfwedd gan asiantaethau mapio cenedlaethol; golygon gwell o arolygon LiDAR agored.",
    "foot.sources.at": "Cerfwedd gan asiantaethau mapio cenedlaethol; golygon gwell ar gyfer Lloegr, yr Unol Daleithiau, yr Iseldiroedd, Seland Newydd, Canada, Denmarc ac Awstria o arolygon LiDAR agored.",
    "foot.safety": "Mae’r gerfwedd yn dangos siâp y tir, nid beth a ganiateir yno. Gwiriwch fynediad a gwarchodaeth cyn ymweld, chwilio â datgelydd metel neu gloddio.",
    "foot.terms": "Telerau",
    "foot.privacy": "Preifatrwydd",
    "foot.support": "Cymorth",
    "peek.label": "Cipolwg",
    "peek.title": "Daliwch i weld y map heb gerfwedd",
    "map.prototype": "Prototeip",
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
