// The moderation console in headless Chromium, on the same origin as a real exchange: nginx
// serves the page with the deployed site's block and passes /v1/ to trazzle-exchange over a
// private database. Players report files; a moderator signs in, opens a report, hides the
// file, suspends an account and reads the audit; an ordinary account gets no actions.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import { Api, admin, bitmap, repo, startNginx, startServer } from './exchange.mjs';

const screenshots = process.env.MODERATION_SCREENSHOTS ||
                    path.join(repo, 'build/server/moderation-screenshots');

// Chromium's flags on this machine; playwright-core adds --no-sandbox and a fresh profile.
const kChromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run',
                        '--disable-background-networking', '--disable-component-update',
                        '--disable-sync'];

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

const people = {
  moderator: { name: 'juno.hale', password: 'quiet-lantern-harbour-47' },
  owner: { name: 'dax_morrow', password: 'copper-kettle-sunday-12' },
  original: { name: 'lena.voss', password: 'paper-boats-on-the-tyne' },
  witness: { name: 'TobiasKrane', password: 'gravel-stage-three-left' },
  parent: { name: 'mira_ek', password: 'blue-hour-over-visby-9' },
  prankster: { name: 'gritz', password: 'rubber-duck-parade-2000' },
};

const stolenFile = 'night-courier-livery.ozf';
const offensiveFile = 'monster-face-pack.ozf';
const brokenFile = 'rally-setup-wet.ozf';
const hideReason = 'A recolour of harbour-lights.ozf by lena.voss; upload your own work.';
const suspendReason = 'Uploads offensive faces again after a warning in October.';

let dir, server, nginx, api, browser;
const accounts = {};

function skin(seed) {
  return bitmap(64, 48, (x, y) => [(x * 4 + seed) % 256, (y * 5) % 256, (128 + seed) % 256]);
}

before(async () => {
  // The server's log and nginx's files stay in MODERATION_RUN_DIR when it is given (the build
  // folder's, under ctest); a folder of /tmp otherwise, removed at the end.
  if (process.env.MODERATION_RUN_DIR) {
    dir = process.env.MODERATION_RUN_DIR;
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
  } else {
    dir = mkdtempSync(path.join(os.tmpdir(), 'trazzle-moderation-'));
  }
  mkdirSync(screenshots, { recursive: true });
  server = await startServer(dir);
  nginx = await startNginx(dir, server.port);
  api = new Api(nginx.origin);
  for (const [role, person] of Object.entries(people))
    accounts[role] = await api.newAccount(person.name, person.password);
  await admin('grant', people.moderator.name, 'moderator');

  await api.putFile(accounts.original, 'harbour-lights.ozf',
    [{ name: 'harbour.bmp', contents: skin(10) },
     { name: 'harbour.txt', contents: Buffer.from('Harbour Lights, a livery for the night races.') }],
    { FileDataType: 'Gorvath_skinfile', AuthorName: 'Lena Voss',
      Description: 'Teal and amber, with the harbour lights along the sills.' });
  await api.putFile(accounts.owner, stolenFile,
    [{ name: 'courier.bmp', contents: skin(120) }],
    { FileDataType: 'Gorvath_skinfile', AuthorName: 'Dax Morrow',
      Description: 'Dark navy courier livery with silver pinstripes and a matt roof.' });
  await api.putFile(accounts.prankster, offensiveFile,
    [{ name: 'grin.bmp', contents: skin(200) }],
    { FileDataType: 'Gorvath_facefile', AuthorName: 'gritz',
      Description: 'Twelve monster faces for your drivers. Scary!' });
  await api.putFile(accounts.witness, brokenFile,
    [{ name: 'tune.cfg', contents: Buffer.from('') }, { name: 'setup.txt', contents: Buffer.from('Wet setup, soft springs.') }],
    { FileDataType: 'Gorvath_vehfile', AuthorName: 'Tobias Krane',
      Description: 'Soft springs and long gears for the wet stages.' });

  await api.report(accounts.original, stolenFile, 'stolen',
    'This is my Harbour Lights livery with the colours swapped: same pinstripe spacing, same ' +
    'sponsor box on the door. My upload is harbour-lights.ozf from March.');
  await api.report(accounts.witness, stolenFile, 'stolen',
    'Lena posted the original on the forum months ago, this is a straight recolour.');
  await api.report(accounts.parent, offensiveFile, 'offensive',
    'One of the faces has a slur written across the forehead. My kids race on this exchange.');
  await api.report(accounts.parent, brokenFile, 'broken',
    'Installs fine but the car will not leave the garage: tune.cfg is empty.');

  browser = await chromium.launch({ executablePath: chromiumPath(), args: kChromiumFlags });
});

after(async () => {
  await browser?.close();
  await nginx?.stop('SIGQUIT');
  await server?.stop();
  if (dir && !process.env.MODERATION_RUN_DIR) rmSync(dir, { recursive: true, force: true });
});

// A page of its own profile that records every console error and uncaught exception.
async function openConsole() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push({ text: message.text(), url: message.location().url });
  });
  page.on('pageerror', (error) => errors.push({ text: String(error), url: '' }));
  await page.goto(`${nginx.origin}/moderation/`);
  return { context, page, errors };
}

async function signIn(page, person) {
  await page.getByLabel('Account name').fill(person.name);
  await page.getByLabel('Password').fill(person.password);
  await page.getByRole('button', { name: 'Sign in' }).click();
}

describe('the page as nginx serves it', () => {
  const policy = (value) => new Map(value.split(';').map((d) => d.trim()).filter(Boolean)
    .map((d) => [d.split(/\s+/)[0], d.split(/\s+/).slice(1).join(' ')]));

  for (const file of ['', 'index.html', 'console.js', 'api.js', 'view.js', 'console.css', 'icon.svg']) {
    test(`/moderation/${file} carries the security headers`, async () => {
      const reply = await fetch(`${nginx.origin}/moderation/${file}`);
      assert.equal(reply.status, 200);
      const csp = reply.headers.get('content-security-policy');
      assert.ok(csp, 'a Content-Security-Policy');
      const directives = policy(csp);
      assert.equal(directives.get('default-src'), "'self'");
      assert.equal(directives.get('frame-ancestors'), "'none'");
      assert.equal(directives.get('form-action'), "'self'");
      assert.ok(!csp.includes('unsafe-inline') && !csp.includes('unsafe-eval'), csp);
      for (const name of ['script-src', 'style-src', 'connect-src'])
        assert.ok(!directives.has(name) || directives.get(name) === "'self'", `${name} in ${csp}`);
      assert.equal(reply.headers.get('x-content-type-options'), 'nosniff');
      assert.equal(reply.headers.get('referrer-policy'), 'no-referrer');
    });
  }

  test('the scripts are sent as JavaScript, which nosniff requires of a module', async () => {
    const reply = await fetch(`${nginx.origin}/moderation/console.js`);
    assert.match(reply.headers.get('content-type'), /javascript/);
  });

  test('the page holds no inline script or style', async () => {
    const html = await (await fetch(`${nginx.origin}/moderation/`)).text();
    assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/);
    assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/i);
  });
});

describe('a moderator', () => {
  let session;
  before(async () => { session = await openConsole(); });
  after(async () => { await session.context.close(); });

  test('sees the open reports, oldest first, each file once', async () => {
    const { page } = session;
    await signIn(page, people.moderator);
    const entries = page.locator('#queue-list .queue-entry');
    await entries.first().waitFor();
    assert.deepEqual(await entries.locator('.entry-name').allTextContents(),
                     [stolenFile, offensiveFile, brokenFile]);
    await assert.doesNotReject(page.getByText('2 reports: stolen').waitFor());
    await assert.doesNotReject(page.getByText('4 open reports on 3 files').waitFor());
    assert.equal(await page.locator('#who-name').textContent(), people.moderator.name);
  });

  test('keeps the token out of every storage: a reload asks to sign in again', async () => {
    const { page, context } = session;
    const kept = await page.evaluate(() => ({
      local: localStorage.length, session: sessionStorage.length, cookie: document.cookie,
    }));
    assert.deepEqual(kept, { local: 0, session: 0, cookie: '' });
    assert.deepEqual(await context.cookies(), []);
    await page.reload();
    await page.getByRole('button', { name: 'Sign in' }).waitFor();
    assert.equal(await page.locator('#console-view').isVisible(), false);
    await signIn(page, people.moderator);
    await page.locator('#queue-list .queue-entry').first().waitFor();
  });

  test('opens a report: the file, its picture or "No picture", its reports and history', async () => {
    const { page } = session;
    await page.locator('.queue-entry', { hasText: stolenFile }).click();
    await page.locator('#file-name', { hasText: stolenFile }).waitFor();
    assert.equal(await page.locator('#file-status').textContent(), 'listed');
    const reports = page.locator('#file-reports .report');
    assert.equal(await reports.count(), 2);
    assert.match(await reports.first().textContent(), /by lena\.voss.*same pinstripe spacing/s);
    assert.equal(await page.locator('#file-versions tr').count(), 1);
    assert.match(await page.locator('#file-versions').textContent(), /sha256:[0-9a-f]{12}…/);
    const picture = await page.locator('#file-picture').isVisible();
    const none = await page.locator('#file-no-picture').isVisible();
    assert.ok(picture !== none, 'either the picture or "No picture"');
    if (none) assert.equal(await page.locator('#file-no-picture').textContent(), 'No picture');
    await page.screenshot({ path: path.join(screenshots, 'moderation-queue.png'), fullPage: true });
  });

  test('hides the file with a reason: gone from the list through the same origin', async () => {
    const { page } = session;
    const listed = () => page.evaluate(async () =>
      (await (await fetch('/v1/files?limit=100')).json()).files.map((f) => f.name));
    assert.ok((await listed()).includes(stolenFile));
    await page.getByRole('button', { name: 'Hide file' }).click();
    await page.getByText('Give a reason first').waitFor();
    assert.equal(await page.locator('#file-status').textContent(), 'listed');
    await page.locator('#file-reason').fill(hideReason);
    await page.getByRole('button', { name: 'Hide file' }).click();
    await page.locator('#file-status', { hasText: 'hidden' }).waitFor();
    assert.equal(await page.locator('#file-status-reason').textContent(), `Hidden: ${hideReason}`);
    assert.equal(await page.getByRole('button', { name: 'Hide file' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'Restore file' }).isEnabled(), true);
    await page.screenshot({ path: path.join(screenshots, 'moderation-hidden.png') });
    assert.ok(!(await listed()).includes(stolenFile));
    assert.ok(!(await api.listedNames()).includes(stolenFile));
    assert.equal((await api.send('GET', `/v1/files/${stolenFile}`)).status, 404);
  });

  test('resolves and dismisses reports: they leave the queue', async () => {
    const { page } = session;
    const reports = page.locator('#file-reports .report');
    await reports.first().getByRole('button', { name: 'Resolve' }).click();
    await page.getByText('The report by lena.voss is resolved.').waitFor();
    await reports.first().getByRole('button', { name: 'Dismiss' }).click();
    await page.getByText('No open reports left on this file.').waitFor();
    await page.getByRole('button', { name: 'Refresh' }).click();
    await page.locator('#file-name', { hasText: stolenFile }).waitFor();
    assert.deepEqual(await page.locator('#queue-list .entry-name').allTextContents(),
                     [offensiveFile, brokenFile]);
  });

  test('suspends the owner of an offensive file: no sign-in, no files listed', async () => {
    const { page } = session;
    await page.locator('.queue-entry', { hasText: offensiveFile }).click();
    await page.locator('#owner-name', { hasText: people.prankster.name }).waitFor();
    await page.locator('#account-reason').fill(suspendReason);
    await page.getByRole('button', { name: 'Suspend account' }).click();
    await page.getByText(`${people.prankster.name} is suspended.`).waitFor();
    const signIn = await api.send('POST', '/v1/sessions',
                                  { body: { name: people.prankster.name, password: people.prankster.password } });
    assert.equal(signIn.status, 403);
    assert.ok(typeof signIn.json?.error === 'string' && signIn.json.error !== '');
    const ended = await api.send('DELETE', '/v1/sessions/current', { token: accounts.prankster.token });
    assert.equal(ended.status, 401, 'its session ended at once');
    assert.ok(!(await api.listedNames()).includes(offensiveFile));
  });

  test('reads the audit trail: the hiding and the suspension, with their reasons', async () => {
    const { page, errors } = session;
    await page.getByRole('tab', { name: 'Audit trail' }).click();
    const rows = page.locator('#audit-rows tr');
    await rows.first().waitFor();
    const texts = await rows.allTextContents();
    for (const [subject, reason, action] of [[stolenFile, hideReason, /hide/],
                                             [people.prankster.name, suspendReason, /suspend/]]) {
      const row = texts.find((t) => t.includes(subject) && t.includes(reason));
      assert.ok(row, `a row for ${subject} in ${JSON.stringify(texts)}`);
      assert.match(row, action);
      assert.ok(row.includes(people.moderator.name), row);
    }
    await page.screenshot({ path: path.join(screenshots, 'moderation-audit.png') });
    assert.deepEqual(errors, []);
  });
});

describe('what the exchange sends is shown as text', () => {
  const hostile = '<img src=x onerror="document.title=\'taken\'"><b>bold</b> & <script>1</script>';

  test('a report text of markup stays text', async () => {
    const reporter = await api.newAccount('Quill Farrow', 'inkwell-under-the-stairs');
    await api.report(reporter, brokenFile, 'other', hostile);
    const { page, context, errors } = await openConsole();
    try {
      await signIn(page, people.moderator);
      await page.locator('.queue-entry', { hasText: brokenFile }).click();
      const text = page.locator('#file-reports .report-text', { hasText: 'onerror' });
      assert.equal(await text.textContent(), hostile);
      assert.equal(await page.locator('#file-reports img, #file-reports b, #file-reports script').count(), 0);
      assert.notEqual(await page.title(), 'taken');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('a file whose object names its pictures', () => {
  // The exchange's file objects name no pictures yet: here its answers gain the paths, and the
  // pictures are answered by the test, so that both ways of the page are seen.
  const thumbnail = `/v1/files/${brokenFile}/thumbnail`;
  const preview = `/v1/files/${brokenFile}/preview`;
  const elsewhere = 'https://pictures.example.net/face.png';

  function withPictures(file) {
    if (file.name === brokenFile) Object.assign(file, { thumbnail, preview });
    if (file.name === offensiveFile) file.preview = elsewhere;
  }

  test('shows them, fetched with the session; one of another origin is "No picture"', async () => {
    const { page, context, errors } = await openConsole();
    const asked = [];
    try {
      await context.route('**/v1/moderation/reports?*', async (route) => {
        const response = await route.fetch();
        const body = await response.json();
        for (const report of body.reports) withPictures(report.file);
        await route.fulfill({ response, json: body });
      });
      await context.route(/\/v1\/files\/[^/]+$/, async (route) => {
        const response = await route.fetch();
        const body = await response.json();
        withPictures(body);
        await route.fulfill({ response, json: body });
      });
      await context.route(/\/v1\/files\/[^/]+\/(thumbnail|preview)$/, (route) => {
        asked.push([new URL(route.request().url()).pathname, route.request().headers().authorization]);
        return route.fulfill({ status: 200, contentType: 'image/bmp', body: skin(60) });
      });
      await context.route('https://pictures.example.net/**', (route) => {
        asked.push([route.request().url(), '']);
        return route.abort();
      });
      await signIn(page, people.moderator);
      const entry = page.locator('.queue-entry', { hasText: brokenFile });
      await entry.locator('img').waitFor();
      assert.equal(await entry.locator('img').evaluate((img) => img.naturalWidth), 64);
      assert.equal(await entry.locator('.no-picture').isVisible(), false);
      await entry.click();
      await page.locator('#file-picture').waitFor();
      assert.equal(await page.locator('#file-picture').evaluate((img) => img.naturalWidth), 64);
      assert.equal(await page.locator('#file-no-picture').isVisible(), false);
      await page.locator('.queue-entry', { hasText: offensiveFile }).click();
      await page.locator('#file-name', { hasText: offensiveFile }).waitFor();
      assert.equal(await page.locator('#file-no-picture').textContent(), 'No picture');
      assert.equal(await page.locator('#file-picture').isVisible(), false);
      // Each asked for once, with the session's token; nothing asked of the other origin.
      assert.deepEqual(asked.map(([where]) => where).sort(), [preview, thumbnail]);
      for (const [, authorization] of asked) assert.match(authorization, /^Bearer \S+$/);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('an ordinary account', () => {
  test('is told it is not a moderator and gets no actions', async () => {
    const { page, context, errors } = await openConsole();
    try {
      await signIn(page, people.original);
      await page.getByText('This account is not a moderator.').waitFor();
      for (const name of ['Hide file', 'Restore file', 'Suspend account', 'Restore account',
                          'Dismiss', 'Resolve', 'Audit trail'])
        assert.equal(await page.getByRole('button', { name }).filter({ visible: true }).count(), 0, name);
      assert.equal(await page.locator('#console-view').isVisible(), false);
      await page.screenshot({ path: path.join(screenshots, 'moderation-not-moderator.png') });
      // The one refusal it meets is the queue's 403, which Chromium notes as a failed load.
      assert.deepEqual(errors.filter((e) => !(/status of 403/.test(e.text) &&
                                              e.url.includes('/v1/moderation/reports'))), []);
      await page.getByRole('button', { name: 'Sign out' }).click();
      await page.getByText('Signed out.').waitFor();
    } finally {
      await context.close();
    }
  });

  test('a suspended account signing in is told why it cannot', async () => {
    const { page, context } = await openConsole();
    try {
      await signIn(page, people.prankster);
      const message = page.locator('#sign-in-message');
      await message.filter({ hasNotText: 'Signing in' }).waitFor();
      const text = await message.textContent();
      assert.ok(text !== '' && !/wrong/.test(text), text);
      assert.equal(await page.locator('#console-view').isVisible(), false);
    } finally {
      await context.close();
    }
  });
});
