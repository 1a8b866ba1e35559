// The studio page: sends the author's choices to the studio, shows its previews, and
// builds and downloads the saver. Every request goes to the page's own server, which
// knows the author by the cookie it set when it served this page.
'use strict';

const $ = (sel) => document.querySelector(sel);
let state = null;
let settingsVersion = 0;

function formatSize(n) {
  if (n >= 1 << 20) return (n / (1 << 20)).toFixed(1) + ' MiB';
  if (n >= 1024) return (n / 1024).toFixed(0) + ' KiB';
  return n + ' bytes';
}

async function api(method, path, body) {
  const r = await fetch(path, { method, body, credentials: 'same-origin' });
  const text = await r.text();
  let json = null;
  try { json = JSON.parse(text); } catch (e) { json = { error: text.trim() }; }
  if (!r.ok) throw new Error(json.error || r.statusText);
  return json;
}

// ------------------------------------------------------------------ the state

function render(s) {
  // Answers may arrive out of order (uploads run side by side): an older state never
  // replaces a newer one.
  if (state && s.version < state.version) return;
  const movieChanged = JSON.stringify(s.movie) !== JSON.stringify(state && state.movie);
  const filesChanged = JSON.stringify(s.files) !== JSON.stringify(state && state.files);
  state = s;
  for (const el of document.querySelectorAll('.field.file')) {
    const f = s.files[el.dataset.slot];
    el.querySelector('.chosen').textContent = f && f.present ? `${f.name}, ${formatSize(f.size)}` : '';
    el.querySelector('.error').textContent = f && f.error ? f.error : '';
  }
  for (const el of document.querySelectorAll('.field.line')) {
    el.querySelector('.error').textContent = s.fieldErrors[el.dataset.field] || '';
  }
  $('#saver-name').textContent = s.saverName;
  const arch = $('#arch64').checked ? 'win64' : 'win32';
  const size = s.sizes[arch];
  $('#saver-size').textContent = typeof size === 'number' ? formatSize(size) : '';
  $('#build').disabled = !s.canBuild || s.build.state === 'running';
  const msg = $('#build-message');
  if (s.build.state === 'failed') { msg.textContent = s.build.error; msg.className = 'message bad'; }
  else if (!s.canBuild) { msg.textContent = s.buildError; msg.className = 'message'; }
  else if (typeof size === 'string') { msg.textContent = size; msg.className = 'message bad'; }
  else if (s.build.state !== 'running') { msg.textContent = ''; }
  // The pictures show their hints and open their links as in the saver's dialog.
  for (const [slot, hint, url] of [['image1', 'hint1', 'url1'], ['image2', 'hint2', 'url2']]) {
    const a = $(`#picture-${slot}`);
    const at = s.pictures[slot];
    a.hidden = !at;
    if (!at) continue;
    a.style.left = `${at.left}px`;
    a.style.top = `${at.top}px`;
    a.style.width = `${Math.min(at.width, 472 - at.left)}px`;
    a.style.height = `${Math.min(at.height, 412 - at.top)}px`;
    a.title = s.fields[hint];
    const link = s.fields[url];
    if (link) a.href = link.startsWith('http') ? link : `mailto:${link}`;
    else a.removeAttribute('href');
  }
  $('#credits-default').hidden = !!(s.files.credits && s.files.credits.present);
  if (movieChanged) movieReset();
  if (filesChanged) {
    settingsVersion++;
    $('#settings-picture').src = `/api/settings.png?v=${settingsVersion}`;
    panels.credits.start = panels.ticker.start = performance.now();
  }
}

async function refresh() { render(await api('GET', '/api/state')); }

// ------------------------------------------------------------------ files

function upload(slot, blob, name) {
  const field = document.querySelector(`.field[data-slot="${slot}"]`);
  const bar = field.querySelector('progress');
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('PUT', `/api/file/${slot}?name=${encodeURIComponent(name)}`);
    xhr.upload.onprogress = (e) => { if (e.lengthComputable) { bar.hidden = false; bar.value = e.loaded / e.total; } };
    xhr.onload = () => {
      bar.hidden = true;
      let json = {};
      try { json = JSON.parse(xhr.responseText); } catch (e) { json = { error: xhr.responseText }; }
      if (xhr.status === 200) render(json);
      else field.querySelector('.error').textContent = json.error || `refused (${xhr.status})`;
      resolve();
    };
    xhr.onerror = () => { bar.hidden = true; field.querySelector('.error').textContent = 'the studio cannot be reached'; resolve(); };
    if (slot === 'movie') $('#movie-status').textContent = 'uploading the movie…';
    xhr.send(blob);
  });
}

// A text file is shown in its box as the saver will read it: UTF-8, or else GBK.
async function showText(slot, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let text;
  try { text = new TextDecoder('utf-8', { fatal: true }).decode(bytes); }
  catch (e) { text = new TextDecoder('gbk').decode(bytes); }
  $(`#text-${slot}`).value = text;
}

async function chooseFile(slot, file) {
  if (!file) return;
  if (slot === 'credits' || slot === 'ticker') await showText(slot, file);
  // The file itself goes to the studio, byte for byte as "lumadex build" would read it.
  await upload(slot, file, file.name);
}

for (const el of document.querySelectorAll('.field.file')) {
  const slot = el.dataset.slot;
  const input = el.querySelector('input[type=file]');
  input.addEventListener('change', () => chooseFile(slot, input.files[0]));
  const target = el.querySelector('.drop') || el.querySelector('textarea');
  target.addEventListener('dragover', (e) => { e.preventDefault(); target.classList.add('over'); });
  target.addEventListener('dragleave', () => target.classList.remove('over'));
  target.addEventListener('drop', (e) => {
    e.preventDefault();
    target.classList.remove('over');
    if (e.dataTransfer.files.length) chooseFile(slot, e.dataTransfer.files[0]);
  });
}

function debounce(fn, ms) {
  let t = 0;
  return (...args) => { clearTimeout(t); t = setTimeout(() => fn(...args), ms); };
}

for (const slot of ['credits', 'ticker']) {
  const box = $(`#text-${slot}`);
  const send = debounce(() => {
    if (box.value === '') api('DELETE', `/api/file/${slot}`).then(render).catch(() => {});
    else upload(slot, new Blob([box.value], { type: 'text/plain' }), `${slot}.txt`);
  }, 500);
  box.addEventListener('input', send);
}

const sendFields = debounce(() => {
  const fields = {};
  for (const el of document.querySelectorAll('.field.line')) fields[el.dataset.field] = $(`#field-${el.dataset.field}`).value;
  api('PUT', '/api/fields', JSON.stringify(fields)).then(render).catch((e) => { $('#build-message').textContent = e.message; });
}, 300);
for (const el of document.querySelectorAll('.field.line input')) el.addEventListener('input', sendFields);
$('#arch64').addEventListener('change', () => state && render(state));

// ------------------------------------------------------------------ the movie

const movie = { generation: 0, frame: 1, playing: true, busy: false, pending: false, timer: 0, url: '' };

function movieReset() {
  movie.generation++;
  movie.frame = 1;
  movie.playing = true;
  clearTimeout(movie.timer);
  const m = state && state.movie;
  for (const b of ['#movie-pause', '#movie-step', '#movie-restart']) $(b).disabled = !m;
  $('#movie-pause').textContent = 'Pause';
  $('#movie-empty').hidden = !!m;
  $('#movie-facts').textContent = '';
  $('#movie-unsupported').textContent = '';
  if (!m) { $('#movie-frame').removeAttribute('src'); $('#movie-status').textContent = ''; return; }
  if (m.width > 0 && m.height > 0) $('#movie-box').style.aspectRatio = `${m.width} / ${m.height}`;
  $('#movie-facts').textContent =
    `${m.width} × ${m.height} pixels, ${m.frameRate} frames a second, ${m.frames} frames, SWF version ${m.version}`;
  $('#movie-unsupported').textContent = m.refused
    ? `The saver cannot play this movie: ${m.refusal}. It shows the background only.`
    : m.unsupported.length ? `Not played yet by the built-in player: ${m.unsupported.join(', ')}` : 'Everything in the movie is played.';
  $('#movie-status').textContent = 'preparing the preview…';
  movieNext();
}

async function movieShow(generation) {
  const box = $('#movie-box');
  const scale = window.devicePixelRatio || 1;
  const w = Math.max(16, Math.round(box.clientWidth * scale)), h = Math.max(16, Math.round(box.clientHeight * scale));
  const r = await fetch(`/api/movie/frame?n=${movie.frame}&w=${w}&h=${h}`, { credentials: 'same-origin' });
  if (generation !== movie.generation || r.status !== 200) return;
  const blob = await r.blob();
  const url = URL.createObjectURL(blob);
  const img = $('#movie-frame');
  await new Promise((resolve) => { img.onload = resolve; img.onerror = resolve; img.src = url; });
  if (movie.url) URL.revokeObjectURL(movie.url);
  movie.url = url;
  $('#movie-frame-number').textContent = `frame ${r.headers.get('X-Movie-Frame')} of ${state.movie.frames} (tick ${movie.frame})`;
  $('#movie-status').textContent = '';
  img.dataset.shown = String(movie.frame);
}

async function movieNext() {
  // One frame at a time: a request made meanwhile (a new movie, a step) runs when the
  // frame under way has come.
  if (movie.busy) { movie.pending = true; return; }
  const generation = movie.generation;
  movie.busy = true;
  const started = performance.now();
  try { await movieShow(generation); } catch (e) { $('#movie-status').textContent = 'the preview stopped: ' + e.message; }
  movie.busy = false;
  if (movie.pending) {
    movie.pending = false;
    movieNext();
    return;
  }
  if (generation !== movie.generation || !movie.playing) return;
  movie.frame++;
  const rate = state.movie && state.movie.frameRate > 0 ? state.movie.frameRate : 12;
  movie.timer = setTimeout(movieNext, Math.max(0, 1000 / rate - (performance.now() - started)));
}

$('#movie-pause').addEventListener('click', () => {
  movie.playing = !movie.playing;
  $('#movie-pause').textContent = movie.playing ? 'Pause' : 'Play';
  clearTimeout(movie.timer);
  if (movie.playing) movieNext();
});
$('#movie-step').addEventListener('click', () => {
  movie.playing = false;
  $('#movie-pause').textContent = 'Play';
  clearTimeout(movie.timer);
  movie.frame++;
  movieNext();
});
$('#movie-restart').addEventListener('click', () => movieReset());

// ------------------------------------------------------------------ the settings dialog

for (const tab of document.querySelectorAll('.tab')) {
  tab.addEventListener('click', () => {
    for (const t of document.querySelectorAll('.tab')) t.classList.toggle('active', t === tab);
    $('#page-settings').hidden = tab.dataset.page !== 'settings';
    $('#page-about').hidden = tab.dataset.page !== 'about';
    // The credits start again from the bottom whenever the About page is shown.
    panels.credits.start = performance.now();
  });
}
// Clicks that need no mouse movement to end the saver imply that movement does not either.
$('#set-allowclick').addEventListener('change', () => { if ($('#set-allowclick').checked) $('#set-allowmouse').checked = true; });

// The credits (a tick every 30 ms) and the ticker (every 50 ms), drawn by the studio.
const panels = {
  credits: { img: '#credits-frame', interval: 30, w: 472, h: 412, start: performance.now(), busy: false, url: '',
             visible: () => !$('#page-about').hidden },
  ticker: { img: '#ticker-frame', interval: 50, w: 577, h: 25, start: performance.now(), busy: false, url: '',
            visible: () => true },
};

async function panelFrame(name) {
  const p = panels[name];
  const has = state && state.files[name] && state.files[name].present;
  if (p.busy || !p.visible() || !has) {
    if (!has && p.url) { $(p.img).removeAttribute('src'); URL.revokeObjectURL(p.url); p.url = ''; }
    return;
  }
  p.busy = true;
  try {
    const tick = Math.floor((performance.now() - p.start) / p.interval);
    const r = await fetch(`/api/panel/${name}.png?tick=${tick}&w=${p.w}&h=${p.h}`, { credentials: 'same-origin' });
    if (r.status === 200) {
      const url = URL.createObjectURL(await r.blob());
      $(p.img).src = url;
      if (p.url) URL.revokeObjectURL(p.url);
      p.url = url;
    }
  } catch (e) { /* the next frame tries again */ }
  p.busy = false;
}
setInterval(() => { panelFrame('credits'); panelFrame('ticker'); }, 60);

// ------------------------------------------------------------------ building

async function pollBuild() {
  await refresh();
  const b = state.build;
  const bar = $('#build-progress');
  if (b.state === 'running') {
    bar.hidden = false;
    bar.value = b.total ? b.done / b.total : 0;
    $('#build-message').textContent = `building… ${formatSize(b.done)} of ${formatSize(b.total)}`;
    setTimeout(pollBuild, 150);
    return;
  }
  bar.hidden = true;
  if (b.state === 'done') {
    $('#build-message').textContent = `built ${b.fileName}`;
    $('#build-message').className = 'message';
    const a = document.createElement('a');
    a.href = '/api/build/download';
    a.download = b.fileName;
    document.body.appendChild(a);
    a.click();
    a.remove();
  }
}

$('#build').addEventListener('click', async () => {
  const arch = $('#arch64').checked ? 'win64' : 'win32';
  try {
    render(await api('POST', `/api/build?arch=${arch}`));
    pollBuild();
  } catch (e) {
    $('#build-message').textContent = e.message;
    $('#build-message').className = 'message bad';
  }
});

refresh().then(() => {
  for (const [name, value] of Object.entries(state.fields)) {
    const input = $(`#field-${name}`);
    if (input) input.value = value;
  }
});
