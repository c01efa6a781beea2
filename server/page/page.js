// The card maker's page: a live preview that follows the fields, an avatar uploaded once, the
// card saved as BMP or PNG, and signature codes for a card with a forum avatar. Without this
// script the page is a plain form that the server answers with the card.
'use strict';

(() => {
  const maker = document.getElementById('maker');
  const form = document.getElementById('settings');
  const maxBytes = Number(maker.dataset.maxBytes);
  const avatarBoxes = maker.dataset.avatarBoxes.split(',');
  const publicUrl = maker.dataset.publicUrl;
  // With signed addresses the server alone can spell a card's address: the page asks it.
  const signed = maker.dataset.signed === 'yes';
  const rowNames = ['nickname', 'forum', 'title', 'qq', 'signature'];
  const rows = rowNames.map((name) => document.getElementById(name));
  const template = document.getElementById('template');
  const format = document.getElementById('format');
  const fileInput = document.getElementById('avatar');
  const fileName = document.getElementById('avatar-name');
  const avatarNote = document.getElementById('avatar-note');
  const forumAvatar = document.getElementById('forum-avatar');
  const forumAvatarNote = document.getElementById('forum-avatar-note');
  const avatarUsed = document.getElementById('avatar-used');
  const card = document.getElementById('card');
  const cardEmpty = document.getElementById('card-empty');
  const status = document.getElementById('status');
  // The server names each refusal by a code; what the page says for it comes from the server's
  // own table, in Chinese, which the form's refusal pages use too.
  const words = JSON.parse(maker.dataset.problems);
  // With this script the page's own controls stand in for the browser's file field.
  maker.classList.add('scripted');

  // Typing pauses shorter than this make one preview, not one per key.
  const typingPause = 150;
  const encoder = new TextEncoder();

  // The avatar as the server decoded it at its box size: sent with every preview instead of
  // the original file, which may be megabytes. `none`: the file gave no picture (empty box).
  const avatar = { kind: 'default', file: null, box: '', png: null, uploads: 0 };

  function setStatus(text, isError) {
    status.textContent = text;
    status.classList.toggle('error', Boolean(isError));
  }

  // What each row holds without the text an input method is still composing (the pinyin of a
  // word not yet chosen): only committed text is drawn, sent, or put in the codes.
  const committed = new Map(rows.map((input) => [input, input.value]));

  function rowValue(input) {
    return committed.get(input);
  }

  // Rows longer than the server takes are cut at a character boundary, with a note.
  function capRow(input) {
    const clean = input.value.replace(/[\u0000-\u001f\u007f-\u009f]/g, '');
    let kept = clean;
    if (encoder.encode(clean).length > maxBytes) {
      kept = '';
      let used = 0;
      for (const character of clean) {
        used += encoder.encode(character).length;
        if (used > maxBytes) {
          break;
        }
        kept += character;
      }
      document.getElementById(input.id + '-note').textContent =
        `已截断：每行最多 ${maxBytes} 字节。`;
    }
    if (kept !== input.value) {
      input.value = kept;
    }
    committed.set(input, kept);
  }

  function fieldPairs() {
    const pairs = rows.map((input) => [input.name, rowValue(input)]);
    pairs.push(['template', template.value]);
    return pairs;
  }

  function forumAvatarPath() {
    return forumAvatar ? forumAvatar.value.trim() : '';
  }

  // A value percent-encoded as the server spells a card's address: only A-Z a-z 0-9 - . _ ~
  // stay as they are (and the avatar path's slashes).
  function encodeValue(text, keepSlash) {
    const encoded = encodeURIComponent(text).replace(
      /[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
    return keepSlash ? encoded.replace(/%2F/g, '/') : encoded;
  }

  // The card's one address: the rows in the card's order with the empty ones left out, then
  // the template, then the forum avatar. Any other spelling costs a redirect and a cache miss.
  function canonicalQuery() {
    const pairs = [];
    for (const input of rows) {
      if (rowValue(input)) {
        pairs.push(`${input.name}=${encodeValue(rowValue(input), false)}`);
      }
    }
    pairs.push(`template=${encodeValue(template.value, false)}`);
    if (forumAvatarPath()) {
      pairs.push(`avatar=${encodeValue(forumAvatarPath(), true)}`);
    }
    return pairs.join('&');
  }

  class CardError extends Error {}

  // The sentence for a problem the server named (X-Namecard-Problem, and X-Namecard-Field for
  // the field it concerns), or '' when it named none. Its English reason is for curl and logs:
  // never shown here.
  function problemSentence(headers) {
    const code = headers.get('X-Namecard-Problem');
    if (!code) {
      return '';
    }
    const sentence = words.problems[code] || words.general;
    const field = words.fields[headers.get('X-Namecard-Field')] || '有一栏';
    return sentence.replace('{field}', field);
  }

  // Why an answer was not the one asked for, in Chinese: the server's words for its code, or,
  // from a proxy in front of it that gives none, a sentence for the status.
  function refusal(response, what) {
    const said = problemSentence(response.headers) || {
      403: '名片地址没有有效的签名。',
      413: '上传的文件超过了服务器允许的大小。',
      429: '服务器正忙，请稍后再试。',
      502: '服务器暂时无法访问，请稍后再试。',
      503: '服务器正忙，请稍后再试。',
      504: '服务器暂时无法访问，请稍后再试。',
    }[response.status] || words.general;
    return `${what}（${response.status}）：${said}`;
  }

  async function cardQuery() {
    const query = canonicalQuery();
    if (!signed) {
      return query;
    }
    let response;
    try {
      response = await fetch(`/sign?${query}`);
    } catch (error) {
      throw new CardError('无法连接服务器，名片没有更新。');
    }
    if (!response.ok) {
      throw new CardError(refusal(response, '服务器没有签出名片地址'));
    }
    return (await response.text()).trim();
  }

  // The card for the fields as they are now: by URL when the avatar is the default one or the
  // forum's, else by a form that carries the decoded avatar.
  async function fetchCard(cardFormat) {
    let response;
    let query;
    try {
      if (forumAvatarPath() || avatar.kind === 'default') {
        query = await cardQuery();
        response = await fetch(`/card.${cardFormat}?${query}`);
      } else {
        const body = new FormData();
        for (const [name, value] of fieldPairs()) {
          body.append(name, value);
        }
        body.append('format', cardFormat);
        body.append('avatar', avatar.png, 'avatar.png');
        response = await fetch('/card', { method: 'POST', body });
      }
    } catch (error) {
      if (error instanceof CardError) {
        throw error;
      }
      throw new CardError('无法连接服务器，名片没有更新。');
    }
    if (!response.ok) {
      throw new CardError(refusal(response, '服务器没有给出名片'));
    }
    return { blob: await response.blob(), problem: problemSentence(response.headers), query };
  }

  function showNoCard() {
    card.hidden = true;
    cardEmpty.hidden = false;
  }

  // The old card stays until the new one is decoded: no blank frame, never a broken image.
  async function showCard(blob) {
    const url = URL.createObjectURL(blob);
    const loaded = new Image();
    loaded.src = url;
    try {
      await loaded.decode();
    } catch (error) {
      URL.revokeObjectURL(url);
      throw new CardError('服务器的回答不是一张图片。');
    }
    const old = card.src;
    card.src = url;
    card.alt = `名片预览：${rowValue(rows[0])}`;
    card.hidden = false;
    cardEmpty.hidden = true;
    if (old.startsWith('blob:')) {
      URL.revokeObjectURL(old);
    }
  }

  let shownState = '';

  function stateKey() {
    return JSON.stringify([fieldPairs(), forumAvatarPath(), avatar.kind, avatar.uploads]);
  }

  async function updatePreview() {
    const state = stateKey();
    if (state === shownState) {
      return;
    }
    try {
      const { blob, problem, query } = await fetchCard('png');
      await showCard(blob);
      shownState = state;
      updateCodes(query);
      if (forumAvatarNote) {
        forumAvatarNote.textContent = forumAvatarPath() && problem ? problem : '';
      }
      setStatus('', false);
    } catch (error) {
      shownState = '';
      withdrawCodes();
      if (card.hidden || card.naturalWidth === 0) {
        showNoCard();
      }
      setStatus(error instanceof CardError ? error.message : String(error), true);
    }
  }

  // At most one preview request in flight; a change meanwhile asks for one more afterwards,
  // made from the fields as they are then, so the latest state always wins.
  let timer = 0;
  let busy = false;
  let again = false;

  async function refresh() {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    try {
      do {
        again = false;
        await updatePreview();
      } while (again);
    } finally {
      busy = false;
    }
  }

  // The page's own address names the card being made, so that it can be bookmarked or shared:
  // opened again, the page shows the same fields. It is the page's first address, "/", even
  // where the page answers a refused form (at /card, which only takes posts).
  function updateLink() {
    const query = canonicalQuery();
    history.replaceState(history.state, '', `/?${query}`);
    document.getElementById('card-link').value = location.href;
  }

  function schedule(delay) {
    clearTimeout(timer);
    timer = setTimeout(refresh, delay);
    sayWhichAvatar();
    updateLink();
  }

  function emptyAvatar() {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    // A picture with no opaque pixel draws nothing: the avatar box stays as the template has it.
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }

  async function uploadAvatar() {
    const upload = ++avatar.uploads;
    const file = avatar.file;
    const box = avatarBoxes[template.value - 1];
    avatarNote.textContent = '';
    if (!file) {
      avatar.kind = 'default';
      schedule(0);
      return;
    }
    setStatus('正在上传头像……', false);
    const body = new FormData();
    body.append('template', template.value);
    body.append('avatar', file, file.name);
    let response;
    let reason = '';
    try {
      response = await fetch('/avatar', { method: 'POST', body });
      if (response.status === 422) {
        reason = problemSentence(response.headers) || words.problems['avatar-unknown-kind'];
      } else if (!response.ok) {
        reason = refusal(response, '头像没有上传');
      }
    } catch (error) {
      reason = '无法连接服务器，头像没有上传。';
    }
    if (upload !== avatar.uploads) {
      return;  // another file was chosen meanwhile
    }
    if (response && response.ok) {
      avatar.png = await response.blob();
      avatar.kind = 'picture';
      avatar.box = box;
    } else if (response && response.status === 422) {
      avatar.png = await emptyAvatar();
      avatar.kind = 'none';
      avatarNote.textContent = reason;
    } else {
      avatarNote.textContent = reason;
    }
    setStatus('', false);
    schedule(0);
  }

  // A path in the avatar folder wins over an uploaded file, on the server as here: while both
  // are given, the upload's name beside the button must not pass for the card's avatar.
  function sayWhichAvatar() {
    if (!avatarUsed) {
      return;
    }
    const both = Boolean(forumAvatarPath()) && avatar.file !== null;
    avatarUsed.textContent = both
      ? `名片用的是论坛头像路径中的头像，不是上传的 ${avatar.file.name}；` +
        '清空论坛头像路径即用上传的头像。'
      : '';
    avatarUsed.hidden = !both;
  }

  // The codes name a card's address, so they are offered only for a card that loaded, never for
  // an address the server refuses (a path out of the avatar folder) or could not be asked.
  let codesAsked = 0;
  let codesWithdrawn = false;

  function setCodes(url) {
    const areas = ['code-bbcode', 'code-html', 'code-markdown'].map(
      (id) => document.getElementById(id));
    if (areas.includes(null)) {
      return;
    }
    const nickname = rowValue(rows[0]).replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
    const html = url ? url.replace(/&/g, '&amp;').replace(/"/g, '&quot;') : '';
    areas[0].value = url ? `[img]${url}[/img]` : '';
    areas[1].value =
      url ? `<img src="${html}" width="300" height="140" alt="${nickname} 的名片">` : '';
    areas[2].value = url ? `![名片](${url})` : '';
    for (const button of document.querySelectorAll('#codes button[data-copy]')) {
      button.disabled = !url;
    }
    const copyStatus = document.getElementById('copy-status');
    if (!url) {
      copyStatus.textContent = '这些设置没有得出名片，所以没有签名代码；改好后代码会再出现。';
    } else if (codesWithdrawn) {
      copyStatus.textContent = '';
    }
    codesWithdrawn = !url;
  }

  function withdrawCodes() {
    if (publicUrl) {
      ++codesAsked;
      setCodes('');
    }
  }

  // `query`: the address the preview loaded, when it was loaded by address.
  async function updateCodes(query) {
    if (!publicUrl) {
      return;
    }
    const asked = ++codesAsked;
    let known = query;
    if (known === undefined) {
      try {
        known = await cardQuery();
      } catch (error) {
        if (asked === codesAsked) {
          setCodes('');  // the preview says what went wrong
        }
        return;
      }
    }
    if (asked !== codesAsked) {
      return;  // the fields changed while the address was being signed
    }
    setCodes(`${publicUrl}card.png?${known}`);
  }

  async function copyCode(button) {
    const area = document.getElementById(button.dataset.copy);
    const copyStatus = button.closest('section').querySelector('[role=status]');
    try {
      await navigator.clipboard.writeText(area.value);
    } catch (error) {
      area.select();
      if (!document.execCommand('copy')) {
        copyStatus.textContent = '不能复制：请选中代码后自己复制。';
        return;
      }
    }
    copyStatus.textContent = `已复制 ${area.labels[0].textContent}。`;
  }

  // The characters as a person sees them (an emoji with its skin tone, a letter with its
  // accent), so that a cut never splits one.
  function characters(text) {
    if (typeof Intl !== 'undefined' && Intl.Segmenter) {
      return Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text),
                        (part) => part.segment);
    }
    return Array.from(text);
  }

  // File systems take names of at most 255 bytes, and a browser writes the file under a longer
  // name while it downloads (Chromium adds ".crdownload", Firefox ".part"): a longer nickname is
  // cut so that even that name fits, or the download fails.
  const maxFileNameBytes = 255 - '.crdownload'.length;

  function savedName(cardFormat) {
    const nickname = rowValue(rows[0]).trim().replace(/[\\/:*?"<>|]/g, '_').replace(/^\.+/, '');
    const extension = `.${cardFormat}`;
    const room = maxFileNameBytes - encoder.encode(extension).length;
    let name = '';
    let used = 0;
    for (const character of characters(nickname)) {
      used += encoder.encode(character).length;
      if (used > room) {
        break;
      }
      name += character;
    }
    return `${name.trim() || '名片'}${extension}`;
  }

  async function save(event) {
    event.preventDefault();
    const cardFormat = format.value;
    try {
      const { blob } = await fetchCard(cardFormat);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = savedName(cardFormat);
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      // Whether the file was saved, and where, only the browser knows.
      setStatus(`已将 ${link.download}（${blob.size} 字节）交给浏览器下载。`, false);
    } catch (error) {
      setStatus(error instanceof CardError ? error.message : String(error), true);
    }
  }

  for (const input of rows) {
    // The script cuts rows by bytes, as the server counts them; the attribute counts characters.
    input.removeAttribute('maxlength');
    const commit = () => {
      document.getElementById(input.id + '-note').textContent = '';
      capRow(input);
      schedule(typingPause);
    };
    // While an input method composes, the box holds letters that are not yet the user's text:
    // the card follows when the composition ends.
    input.addEventListener('input', (event) => {
      if (!event.isComposing) {
        commit();
      }
    });
    input.addEventListener('compositionend', commit);
  }
  template.addEventListener('change', () => {
    if (avatar.kind === 'picture' && avatarBoxes[template.value - 1] !== avatar.box) {
      uploadAvatar();  // decoded for another box size: the original file is needed again
    } else {
      schedule(0);
    }
  });
  fileInput.addEventListener('change', () => {
    avatar.file = fileInput.files.length > 0 ? fileInput.files[0] : null;
    fileName.textContent = avatar.file ? avatar.file.name : '默认头像';
    uploadAvatar();
  });
  if (forumAvatar) {
    forumAvatar.addEventListener('input', (event) => {
      if (!event.isComposing) {
        schedule(typingPause);
      }
    });
    forumAvatar.addEventListener('compositionend', () => schedule(typingPause));
  }
  for (const button of document.querySelectorAll('button[data-copy]')) {
    button.addEventListener('click', () => copyCode(button));
  }
  form.addEventListener('submit', save);
  // Enter in a text box would send the form, that is download a file: only the button saves.
  // Enter that ends an input method's composition is the input method's.
  form.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing && event.keyCode !== 229 &&
        event.target.matches('input:not([type]), input[type="text"]')) {
      event.preventDefault();
    }
  });
  card.addEventListener('error', showNoCard);
  // On a narrow screen the preview stays at the top (page.css): the browser brings a focused
  // field into view below it, however tall a message under the card has made it.
  if (typeof ResizeObserver !== 'undefined') {
    const preview = card.closest('section');
    new ResizeObserver(() => {
      document.documentElement.style.setProperty('--preview-height', `${preview.offsetHeight}px`);
    }).observe(preview);
  }
  if (card.complete && card.naturalWidth === 0) {
    showNoCard();
  }
  // A page opened by its link shows that card; the fields it does not name are empty.
  const asked = new URLSearchParams(location.search);
  if (rowNames.some((name) => asked.has(name)) || asked.has('template')) {
    for (const input of rows) {
      input.value = asked.get(input.name) || '';
    }
    if (asked.has('template') &&
        Array.from(template.options).some((option) => option.value === asked.get('template'))) {
      template.value = asked.get('template');
    }
    if (forumAvatar) {
      forumAvatar.value = asked.get('avatar') || '';
    }
  }
  document.getElementById('link').hidden = false;
  // The browser may have kept the fields from an earlier visit: show their card.
  for (const input of rows) {
    capRow(input);
  }
  if (fileInput.files.length > 0) {
    fileInput.dispatchEvent(new Event('change'));
  } else {
    schedule(0);
  }
})();
