// British English: the source texts.
(window.CV_I18N = window.CV_I18N || {})["en-GB"] = {
  meta: { name: "English", review: "source" },
  strings: {
    // -- common, unit, lang
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
