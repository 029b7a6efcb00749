// Scores the table of realistic searches against an index root: a row passes when the
// first answer lies within the row's tolerance of the real spot (or, for a qualifier that
// does not fit, when the answer is not a confident one).
import { QUERIES } from './search-queries.table.js';

export function distanceKm(lat1, lon1, lat2, lon2) {
  const rad = Math.PI / 180;
  const h = Math.sin((lat2 - lat1) * rad / 2) ** 2 +
    Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin((lon2 - lon1) * rad / 2) ** 2;
  return 12742 * Math.asin(Math.min(1, Math.sqrt(h)));
}

export async function scoreQueries(CVSearch) {
  const misses = [];
  for (const [text, centre, lat, lon, tolerance, opts = {}] of QUERIES) {
    const answer = await CVSearch.suggest(text, centre);
    const first = answer.items[0];
    if (opts.confident === false) {
      if (first && !answer.didYouMean && !first.fuzzy) misses.push(`${text}: confident ${first.title} (${first.sub})`);
      continue;
    }
    const off = first ? distanceKm(lat, lon, first.lat, first.lon) : Infinity;
    if (!(off <= tolerance)) {
      misses.push(`${text}: ${first ? `${first.title} (${first.sub}) ${off.toFixed(1)} km off` : 'nothing'}`);
    }
  }
  return { total: QUERIES.length, passed: QUERIES.length - misses.length, misses };
}
