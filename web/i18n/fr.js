// French.
(window.CV_I18N = window.CV_I18N || {})["fr"] = {
  meta: { name: "Français", review: "machine-assisted draft, awaiting review by a native speaker" },
  strings: {
    // -- common, unit, lang
    "common.close": "Fermer",
    "common.notNow": "Pas maintenant",
    "common.cancel": "Annuler",
    "unit.m": "{n} m",
    "unit.km": "{n} km",
    "unit.mb": "{n} Mo",
    "lang.label": "Langue",
    "lang.device": "Langue de l’appareil ({lang})",
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    "panel.lidar": "Relief LiDAR",
    "panel.grab": "Afficher ou réduire le panneau",
    "desktop.hidePanel": "Masquer le panneau",
    "desktop.showPanel": "Afficher le panneau",
    "panel.view": "Vue",
    "view.national": "Standard",
    "view.hillshade": "Ombrage",
    "view.detail": "Détail",
    "view.slrm": "Relief",
    "view.svf": "Vue du ciel",
    "view.combined": "Combiné",
    "panel.strength": "Intensité",
    "panel.map": "Carte",
    "base.hybrid": "Hybride",
    "base.sat": "Satellite",
    "base.topo": "Plan",
    "panel.3d": "3D",
    "panel.off": "désactivé",
    "panel.exaggeration": "{n}×",
    "foot.sources": "Relief fourni par les instituts cartographiques nationaux ; vues améliorées issues de levés LiDAR ouverts.",
    "foot.sources.at": "Relief fourni par les instituts cartographiques nationaux ; vues améliorées pour l’Angleterre, les États-Unis, les Pays-Bas, la Nouvelle-Zélande, le Canada, le Danemark et l’Autriche, issues de levés LiDAR ouverts.",
    "foot.safety": "Le relief montre la forme du terrain, pas ce qui y est permis. Vérifiez l’accès et les protections avant de vous y rendre, de prospecter ou de creuser.",
    "foot.terms": "Conditions",
    "foot.privacy": "Confidentialité",
    "foot.support": "Assistance",
    "peek.label": "Aperçu",
    "peek.title": "Maintenir pour voir la carte sans relief",
    "map.prototype": "Prototype",
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
