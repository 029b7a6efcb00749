// Spanish.
(window.CV_I18N = window.CV_I18N || {})["es"] = {
  meta: { name: "Español", review: "machine-assisted draft, awaiting review by a native speaker" },
  strings: {
    // -- common, unit, lang
    "common.close": "Cerrar",
    "common.notNow": "Ahora no",
    "common.cancel": "Cancelar",
    "unit.m": "{n} m",
    "unit.km": "{n} km",
    "unit.mb": "{n} MB",
    "lang.label": "Idioma",
    "lang.device": "Idioma del dispositivo ({lang})",
    // -- map core: map, full, panel, view, base, note, loc, foot, desktop, demo, demos
    "panel.lidar": "Relieve LiDAR",
    "panel.grab": "Mostrar o minimizar el panel",
    "desktop.hidePanel": "Ocultar el panel",
    "desktop.showPanel": "Mostrar el panel",
    "panel.view": "Vista",
    "view.national": "Estándar",
    "view.hillshade": "Sombreado",
    "view.detail": "Detalle",
    "view.slrm": "Relieve",
    "view.svf": "Vista del cielo",
    "view.combined": "Combinada",
    "panel.strength": "Intensidad",
    "panel.map": "Mapa",
    "base.hybrid": "Híbrido",
    "base.sat": "Satélite",
    "base.topo": "Calles",
    "panel.3d": "3D",
    "panel.off": "desactivado",
    "panel.exaggeration": "{n}×",
    "foot.sources": "Relieve de los institutos cartográficos nacionales; vistas mejoradas a partir de levantamientos LiDAR abiertos.",
    "foot.sources.at": "Relieve de los institutos cartográficos nacionales; vistas mejoradas de Inglaterra, Estados Unidos, los Países Bajos, Nueva Zelanda, Canadá, Dinamarca y Austria a partir de levantamientos LiDAR abiertos.",
    "foot.safety": "El relieve muestra la forma del terreno, no lo que está permitido allí. Comprueba el acceso y la protección antes de visitar, detectar o excavar.",
    "foot.terms": "Condiciones",
    "foot.privacy": "Privacidad",
    "foot.support": "Ayuda",
    "peek.label": "Vistazo",
    "peek.title": "Mantén pulsado para ver el mapa sin relieve",
    "map.prototype": "Prototipo",
    // -- search: coordinates and grid references
    // -- offline and terrain
  }
};
