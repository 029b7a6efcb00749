// British English: the source texts.
(window.CV_I18N = window.CV_I18N || {})["en-GB"] = {
  meta: { name: "English", review: "source" },
  strings: {
    // -- common, unit, lang
    "common.close": "Close",
    "common.notNow": "Not now",
    "common.cancel": "Cancel",
    "unit.m": "{n} m",
    "unit.km": "{n} km",
    "unit.mb": "{n} MB",
    "lang.label": "Language",
    "lang.device": "Device default ({lang})",
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    "panel.lidar": "LiDAR relief",
    "panel.grab": "Show or minimise the panel",
    "desktop.hidePanel": "Hide the panel",
    "desktop.showPanel": "Show the panel",
    "panel.view": "View",
    "view.national": "Standard",
    "view.hillshade": "Shade",
    "view.detail": "Detail",
    "view.slrm": "Relief",
    "view.svf": "Sky-view",
    "view.combined": "Combined",
    "panel.strength": "Strength",
    "panel.map": "Map",
    "base.hybrid": "Hybrid",
    "base.sat": "Satellite",
    "base.topo": "Streets",
    "panel.3d": "3D",
    "panel.off": "off",
    "panel.exaggeration": "{n}×",
    "foot.sources": "Relief from national mapping agencies; enhanced views from open LiDAR surveys.",
    "foot.sources.at": "Relief from national mapping agencies; enhanced views for England, the United States, the Netherlands, New Zealand, Canada, Denmark and Austria from open LiDAR surveys.",
    "foot.safety": "Relief shows the shape of the ground, not what is allowed there. Check access and protection before you visit, detect or dig.",
    "foot.terms": "Terms",
    "foot.privacy": "Privacy",
    "foot.support": "Support",
    "peek.label": "Peek",
    "peek.title": "Hold to see the map without relief",
    "map.prototype": "Prototype",
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
