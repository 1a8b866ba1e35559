// Drives the studio page in headless Chromium: refused requests first, then the author's
// whole job (upload, preview, texts, build, download). Prints "ok:"/"FAIL:" lines and
// exits non-zero on the first failure that stops the rest.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const address = new URL(args.address);
const token = address.searchParams.get('token');
const port = Number(address.port);
let failures = 0;
const ok = (what) => console.log(`ok: ${what}`);
const fail = (what) => { console.log(`FAIL: ${what}`); failures++; };
const check = (cond, what) => (cond ? ok(what) : fail(what));

// A raw request, with exactly the headers given (Node adds no Origin; Host as given).
function request(method, pathname, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: pathname, headers, setHost: false }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

async function refusals() {
  const host = `127.0.0.1:${port}`;
  check(await request('GET', `/api/state?token=${token}`, { Host: host }) === 200, 'a request with the token is answered');
  check(await request('GET', '/api/state', { Host: host }) === 403, 'a request without the token is refused');
  check(await request('GET', '/', { Host: host }) === 403, 'the page without the token is refused');
  check(await request('GET', `/api/state?token=${'0'.repeat(32)}`, { Host: host }) === 403, 'a wrong token is refused');
  check(await request('GET', `/api/state?token=${token}`, { Host: `attacker.example:${port}` }) === 421,
        'a request with a foreign Host is refused');
  check(await request('GET', `/api/state?token=${token}`, { Host: host, Origin: 'https://attacker.example' }) === 403,
        'a request from a foreign Origin is refused');
  check(await request('PUT', `/api/file/movie?token=${token}`, { Host: host, 'Content-Length': String(16 * 1024 * 1024) }) === 413,
        'an upload of 16 MiB is refused before it is read');
}

async function waitFor(page, fn, what, timeout = 60000, ...fnArgs) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 100 }, ...fnArgs);
    ok(what);
    return true;
  } catch (e) {
    fail(`${what} (${e.message.split('\n')[0]})`);
    return false;
  }
}

async function main() {
  await refusals();
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-dev-shm-usage'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1250 });
    page.on('pageerror', (e) => fail(`script error on the page: ${e.message}`));
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: args.downloads, eventsEnabled: true });

    await page.goto(address.href, { waitUntil: 'load' });
    check(await page.title() === 'Lumadex studio', 'the page loads');
    // The address bar's token is needed once; the cookie carries it from then on.
    const state = await page.evaluate(() => fetch('/api/state').then((r) => r.status));
    check(state === 200, "the page's own requests are answered through the cookie");

    const c = args.content;
    const upload = async (slot, file) => (await page.$(`#file-${slot}`)).uploadFile(path.join(c, file));
    await upload('movie', 'sample.swf');
    await upload('image1', 'picture1.jpg');
    await upload('image2', 'picture2.gif');
    await upload('credits', 'credits.txt');
    await upload('ticker', 'ticker.txt');
    const fields = { title: 'Studio 测试 Test', hint1: '第一 hint', hint2: 'second hint', url1: 'https://example.com/one',
                     url2: 'someone@example.com', url3: 'https://example.com/three' };
    for (const [name, value] of Object.entries(fields)) await page.type(`#field-${name}`, value);

    // A preview frame of the engine's that is more than the background.
    await waitFor(page, async () => {
      // The state first: the picture moves on to the next frame meanwhile, so it is read
      // only once nothing is awaited any more.
      const facts = await fetch('/api/state').then((r) => r.json());
      const bg = facts.movie.background;
      const img = document.querySelector('#movie-frame');
      if (!img.dataset.shown || Number(img.dataset.shown) < 3 || !img.complete || !img.naturalWidth) return false;
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, canvas.width, canvas.height).data;
      const r = (bg >> 16) & 255, gr = (bg >> 8) & 255, b = bg & 255;
      let other = 0;
      for (let i = 0; i < px.length; i += 4) {
        if (Math.abs(px[i] - r) + Math.abs(px[i + 1] - gr) + Math.abs(px[i + 2] - b) > 24) other++;
      }
      return other > 100;
    }, 'the movie preview shows a frame that is not all background');

    await waitFor(page, () => document.querySelector('#page-settings .box') &&
      document.querySelector('#settings-picture').complete && document.querySelector('#settings-picture').naturalWidth === 577,
      'the settings page is drawn');
    await waitFor(page, () => document.querySelector('#ticker-frame').naturalWidth > 0, 'the ticker scrolls');
    await waitFor(page, (want) => document.querySelector('#saver-name').textContent === want &&
      !document.querySelector('#build').disabled && /[0-9]/.test(document.querySelector('#saver-size').textContent),
      'the saver is named after the title, its size shown, the build button ready', 20000, `${fields.title}.scr`);
    const errors = await page.$$eval('.error', (els) => els.map((e) => e.textContent).filter((t) => t));
    check(errors.length === 0, `no field shows an error${errors.length ? ': ' + errors.join('; ') : ''}`);

    // The About page's credits, scrolled by the saver's panel code.
    await page.click('.tab[data-page="about"]');
    await waitFor(page, () => document.querySelector('#credits-frame').naturalWidth === 472, 'the About page scrolls the credits');
    await new Promise((r) => setTimeout(r, 1500));
    await page.click('.tab[data-page="settings"]');
    await new Promise((r) => setTimeout(r, 300));
    await page.screenshot({ path: args.screenshot, fullPage: true });

    await page.click('#build');
    const want = path.join(args.downloads, `${fields.title}.scr`);
    const deadline = Date.now() + 60000;
    while (!fs.existsSync(want) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    check(fs.existsSync(want), `the browser downloaded "${fields.title}.scr"`);
    const message = await page.$eval('#build-message', (e) => e.textContent);
    check(/^built /.test(message), `the page says the saver was built (${message})`);

    // A wrong input is named next to its field.
    await (await page.$('#file-image1')).uploadFile(path.join(c, 'credits.txt'));
    await waitFor(page, () => /neither JPEG nor GIF/.test(document.querySelector('.field[data-slot="image1"] .error').textContent),
                  'a text given as a picture is refused next to its field', 20000);
  } finally {
    await browser.close();
  }
}

main().then(() => process.exit(failures ? 1 : 0), (e) => { console.log(`FAIL: ${e.stack}`); process.exit(1); });
