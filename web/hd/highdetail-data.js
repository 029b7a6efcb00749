// hd/: the high-detail relief sets (the table here, its survey footprints in the
// generated survey-rasters.js) and the optional-terrain selector (highdetail.js).
//
// CVHighDetailData: sets (set id → set), label(set id). A set is offered only when its
// configuration flag is on, its licence is cleared and it has survey footprints.
(() => {
  'use strict';
  const { record } = CVUtil.module('CVHighDetailData');

  const OGL = 'https://www.nationalarchives.gov.uk/doc/open-government-licence/version/3/';
  const CC_BY = 'https://creativecommons.org/licenses/by/4.0/';
  const EA_CREDIT = '© Environment Agency copyright and/or database right 2020. All rights reserved. Hillshade derived by Corvane.';
  const WELSH_MASK = 'Welsh territorial mask: Welsh Government local authorities high water mark 2016. ' +
    'Contains Ordnance Survey data © Crown copyright and database right 2026. OGL v3.0.';
  const NRW_CREDIT = 'Contains Natural Resources Wales information © Natural Resources Wales and Database Right. ' +
    'All rights Reserved. Hillshade derived by Corvane.';
  const SCOT_CREDIT = 'Crown copyright Scottish Government, SEPA and Scottish Water (2012). Contains public sector ' +
    'information licensed under the Open Government Licence v3.0. Hillshade derived by Corvane.';
  // The dataset's authors and DOI belong in this citation; they are added with the survey's footprint.
  const VT_CREDIT = 'Virginia Tech StREAM Lab Spring 2026 Drone Lidar Survey (2026). Distributed by OpenTopography. ' +
    'CC BY 4.0. Hillshade derived by Corvane.';
  const VT_REMARK = 'Supplied DTM includes interpolated stream bathymetry. 10 cm is grid spacing, not guaranteed ' +
    'measurement accuracy or a direct laser return at every cell.';

  const footprints = window.CV_HD_RASTERS && typeof window.CV_HD_RASTERS === 'object' ? window.CV_HD_RASTERS : {};
  const rastersOf = (id) => (Array.isArray(footprints[id]) ? footprints[id] : []);

  function set(id, fields) {
    const attributions = fields.attributions || [{ credit: fields.credit, licence: fields.licence }];
    return Object.freeze({
      licensed: true, product: '', quality: '', ...fields, attributions, rasters: rastersOf(id),
      prefix: `highdetail-v1/${id}`,
    });
  }

  const sets = Object.freeze({
    ea50: set('ea50', {
      label: 'High detail (EA 25/50 cm)', resolution: 0.5, maxzoom: 18, flag: 'highDetailEA', env: 'HD_EA',
      credit: EA_CREDIT, licence: OGL, attributions: [{ credit: EA_CREDIT, licence: OGL }, { credit: WELSH_MASK, licence: OGL }],
    }),
    ea25: set('ea25', {
      label: 'High detail (EA 25/50 cm)', resolution: 0.25, maxzoom: 19, flag: 'highDetailEA', env: 'HD_EA',
      credit: EA_CREDIT, licence: OGL, attributions: [{ credit: EA_CREDIT, licence: OGL }, { credit: WELSH_MASK, licence: OGL }],
    }),
    nrw25: set('nrw25', {
      label: 'Wales historical 25 cm', resolution: 0.25, maxzoom: 19, flag: 'highDetailNRW', env: 'HD_NRW',
      credit: NRW_CREDIT, licence: OGL, attributions: [{ credit: NRW_CREDIT, licence: OGL }, { credit: WELSH_MASK, licence: OGL }],
    }),
    scot1: set('scot1', {
      label: 'Scotland Phase I pilot', resolution: 1, maxzoom: 17, flag: 'highDetailScotland', env: 'HD_SCOT',
      credit: SCOT_CREDIT, licence: OGL,
    }),
    vt2026: set('vt2026', {
      label: 'Drone LiDAR: VT StREAM Lab', resolution: 0.1, maxzoom: 19, flag: 'highDetailVT', env: 'HD_VT',
      credit: VT_CREDIT, licence: CC_BY, product: VT_REMARK, quality: VT_REMARK,
    }),
    ni2012: set('ni2012', {
      label: 'NI HED 2012 pilot', resolution: 0.2, maxzoom: 19, flag: 'highDetailNI', env: 'HD_NI',
      // Off in every configuration; its credit is settled when its licence is.
      credit: '', licence: OGL,
    }),
    nls: Object.freeze({
      label: 'NLS historic maps', resolution: 0, maxzoom: 0, flag: 'highDetailNLS', licensed: false, credit: '', licence: '',
      attributions: [], product: '', quality: '', rasters: [], env: 'HD_NLS', prefix: 'highdetail-v1/nls',
    }),
  });

  /** A set's label, or an empty text for an unknown set. */
  const label = (id) => (Object.prototype.hasOwnProperty.call(sets, id) ? sets[id].label : '');

  Object.assign(record, { sets, label });
})();
