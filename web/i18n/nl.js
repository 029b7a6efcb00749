// Dutch.
(window.CV_I18N = window.CV_I18N || {})["nl"] = {
  meta: { name: "Nederlands", review: "machine-assisted draft, awaiting review by a native speaker" },
  strings: {
    // -- common, unit, lang
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
