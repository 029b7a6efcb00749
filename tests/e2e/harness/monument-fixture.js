// The monument folder the browser tests read: the fixture's files (tests/fixtures/monuments/)
// answered in place of the build's own, so the tests hold whichever monument set the build
// embeds; or, for a copy without monument data, what the shell answers for a folder it lacks.
import { monumentFiles } from '../../fixtures/monuments/fixture.mjs';
import { settled } from './map-helpers.js';

/** Reloads the page with the monument folder answered from `files`, or as absent when `files` is null. */
export async function withMonuments(page, base, files = monumentFiles()) {
  await page.route('**/monuments/**', async (route) => {
    const name = new URL(route.request().url()).pathname.split('/').pop();
    if (files && files.has(name)) return route.fulfill({ contentType: 'application/json', body: files.get(name) });
    route.fulfill({ response: await route.fetch({ url: `${base}no-such-folder/${name}` }) });
  });
  await page.reload();
  await settled(page, { tiles: false });
}
