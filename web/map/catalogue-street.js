// Street base map: the layers drawn from the OpenFreeMap vector tiles (source "ofm").
// Gives the catalogue's parts streetStyle = { base, hybrid, labels, roadWidth, ROAD_CLASSES }:
//   base    the 11 street layers, bottom to top (shown for the "topo" base)
//   hybrid  the 2 line layers drawn over satellite imagery (hidden at first)
//   labels  the 8 name label layers (shown over both "topo" and "hybrid")
// The catalogue (catalogue.js, the same module) folds these into its style.
(() => {
  'use strict';

  const SOURCE = 'ofm';
  const ROAD_CLASSES = ['motorway', 'trunk', 'primary', 'secondary', 'tertiary', 'minor', 'service'];
  const CLASS = ['get', 'class'];
  const NAME = ['coalesce', ['get', 'name_en'], ['get', 'name']];

  const isRoad = ['match', CLASS, ROAD_CLASSES, true, false];
  const isPathOrTrack = ['match', CLASS, ['path', 'track'], true, false];
  const roundLine = { 'line-cap': 'round', 'line-join': 'round' };
  const hidden = { visibility: 'none' };

  /** Road width for factor k: exponential (base 1.5) from zoom 8 to zoom 18 by road class. */
  function roadWidth(k) {
    return ['interpolate', ['exponential', 1.5], ['zoom'],
      8, ['match', CLASS, ['motorway', 'trunk'], 1.4 * k, 'primary', 1.1 * k, 0.5 * k],
      18, ['match', CLASS, ['motorway', 'trunk'], 18 * k, 'primary', 15 * k,
        ['secondary', 'tertiary'], 12 * k, 'service', 5 * k, 9 * k]];
  }

  const line = (id, sourceLayer, extra) => Object.assign({ id, type: 'line', source: SOURCE, 'source-layer': sourceLayer }, extra);
  const fill = (id, sourceLayer, extra) => Object.assign({ id, type: 'fill', source: SOURCE, 'source-layer': sourceLayer }, extra);

  const base = [
    { id: 'osm-bg', type: 'background', paint: { 'background-color': '#ebe8e0' } },
    fill('osm-landcover', 'landcover', {
      paint: {
        'fill-color': ['match', CLASS,
          'wood', '#c8d7bb', 'grass', '#dfe6cf', 'wetland', '#d2dfd8', 'sand', '#eee3c3',
          'rock', '#dbd9d4', 'ice', '#f3f6f7', '#e6e7d7'],
      },
    }),
    fill('osm-landuse', 'landuse', {
      paint: {
        'fill-opacity': 0.7,
        'fill-color': ['match', CLASS,
          'cemetery', '#d4dbc9', 'quarry', '#d7d1c9', ['industrial', 'commercial', 'retail'], '#e0d9d6',
          'residential', '#e4ded6', 'rgba(0,0,0,0)'],
      },
    }),
    fill('osm-park', 'park', { paint: { 'fill-color': '#d3e1c2', 'fill-opacity': 0.5 } }),
    fill('osm-water', 'water', { paint: { 'fill-color': '#a6c5db' } }),
    line('osm-waterway', 'waterway', {
      paint: {
        'line-color': '#93b8d2',
        'line-width': ['interpolate', ['linear'], ['zoom'],
          10, ['match', CLASS, 'river', 1.2, 0.4],
          17, ['match', CLASS, 'river', 6, 1.8]],
      },
    }),
    fill('osm-building', 'building', { minzoom: 14, paint: { 'fill-color': '#d5cdc4' } }),
    line('osm-rail', 'transportation', {
      minzoom: 10,
      filter: ['==', CLASS, 'rail'],
      paint: { 'line-color': '#8f8f8f', 'line-width': 1.2, 'line-dasharray': [4, 2] },
    }),
    line('osm-path', 'transportation', {
      minzoom: 13,
      filter: isPathOrTrack,
      paint: {
        'line-color': ['match', CLASS, 'track', '#93744f', '#b0503a'],
        'line-dasharray': [2, 1.5],
        'line-width': ['interpolate', ['linear'], ['zoom'], 13, 0.8, 18, 2.4],
      },
    }),
    line('osm-road-case', 'transportation', {
      minzoom: 7,
      filter: isRoad,
      layout: roundLine,
      paint: { 'line-color': '#b5ab9e', 'line-width': roadWidth(1.25) },
    }),
    line('osm-road', 'transportation', {
      minzoom: 7,
      filter: isRoad,
      layout: roundLine,
      paint: {
        'line-color': ['match', CLASS, ['motorway', 'trunk'], '#f1b46e', 'primary', '#f7d48e',
          'secondary', '#fbe7a6', '#ffffff'],
        'line-width': roadWidth(1),
      },
    }),
  ];

  const hybrid = [
    line('hy-path', 'transportation', {
      minzoom: 13,
      filter: isPathOrTrack,
      layout: hidden,
      paint: {
        'line-color': '#ffe9b0',
        'line-opacity': 0.75,
        'line-dasharray': [2, 1.5],
        'line-width': ['interpolate', ['linear'], ['zoom'], 13, 0.8, 18, 2],
      },
    }),
    line('hy-road', 'transportation', {
      minzoom: 8,
      filter: isRoad,
      layout: Object.assign({}, roundLine, hidden),
      paint: {
        'line-color': ['match', CLASS, ['motorway', 'trunk', 'primary'], '#ffd27a', '#ffffff'],
        'line-opacity': 0.55,
        'line-width': roadWidth(0.6),
      },
    }),
  ];

  // A name label; `layout` and `paint` add to or override the common look.
  function label(id, sourceLayer, minzoom, { filter, layout, paint } = {}) {
    const spec = {
      id, type: 'symbol', source: SOURCE, 'source-layer': sourceLayer, minzoom,
      layout: Object.assign({ 'text-field': NAME, 'text-font': ['NotoSans-Regular'] }, layout),
      paint: Object.assign({
        'text-color': '#22262a', 'text-halo-color': 'rgba(255,255,255,0.85)', 'text-halo-width': 1.4,
      }, paint),
    };
    if (filter) spec.filter = filter;
    return spec;
  }
  const water = { 'text-color': '#2b5f86' };
  const placeClass = (classes) => ['match', CLASS, classes, true, false];

  const labels = [
    label('osm-waterway-name', 'waterway', 13, {
      layout: { 'symbol-placement': 'line', 'text-font': ['NotoSans-Italic'], 'text-size': 11 }, paint: water,
    }),
    label('osm-water-name', 'water_name', 11, {
      layout: { 'text-font': ['NotoSans-Italic'], 'text-size': 11 }, paint: water,
    }),
    label('osm-road-name', 'transportation_name', 14, {
      layout: { 'symbol-placement': 'line', 'text-size': 10.5 },
    }),
    label('osm-peak', 'mountain_peak', 12, {
      layout: {
        'text-size': 10.5,
        'text-field': ['case', ['has', 'ele'], ['concat', NAME, '\n', ['to-string', ['get', 'ele']], ' m'], NAME],
      },
    }),
    label('osm-place-hamlet', 'place', 13, {
      filter: placeClass(['hamlet', 'isolated_dwelling', 'suburb', 'neighbourhood']),
      layout: { 'text-size': 11, 'text-max-width': 8 },
    }),
    label('osm-place-village', 'place', 10.5, {
      filter: placeClass(['village']), layout: { 'text-size': 12.5, 'text-max-width': 8 },
    }),
    label('osm-place-town', 'place', 7, {
      filter: placeClass(['town']), layout: { 'text-font': ['NotoSans-Bold'], 'text-size': 14, 'text-max-width': 8 },
    }),
    label('osm-place-city', 'place', 4, {
      filter: placeClass(['city']), layout: { 'text-font': ['NotoSans-Bold'], 'text-size': 16, 'text-max-width': 8 },
    }),
  ];

  const { parts } = window.CVUtil.module('CVCatalogue');
  parts.streetStyle = Object.freeze({ base, hybrid, labels, roadWidth, ROAD_CLASSES });
})();
