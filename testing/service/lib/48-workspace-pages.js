'use strict';
// The pages of the workspace's web app that the client sends its user to, on the web host, so
// that a click lands somewhere real:
//
//   GET /download                                     the product's download page
//   GET /<workspaceId>/<postId>                       a post: its pictures, its text, the
//                                                     assistant's reply (the agent's link)
//   GET /workspace/<workspaceId>/view/<groupId>       a group ("Go to Memories"): its posts
//
// Everything that comes from the data (names, texts, addresses) is escaped into the HTML, and
// pictures are shown only from https addresses. The pages run no script and load nothing but
// those pictures (Content-Security-Policy). They are open to whoever reaches the loopback
// address, like the rest of this local service: there is no browser session to check.

const PRODUCT = 'Nuvlo Capture';

function escapeHTML(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

function httpsAddress(text) {
  try {
    const url = new URL(String(text));
    return url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

function page(status, title, body) {
  return {
    status,
    body: `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${escapeHTML(title)}</title></head>
<body>
${body}
</body></html>
`,
    headers: {
      'content-type': 'text/html; charset=utf-8',
      'cache-control': 'no-store',
      'content-security-policy': "default-src 'none'; img-src https:; style-src 'unsafe-inline'",
      'x-content-type-options': 'nosniff',
    },
  };
}

function notFound(what) {
  return page(404, 'Not found', `<h1>Not found</h1>\n<p>${escapeHTML(what)} does not exist.</p>`);
}

// The text of a post's blocks, one paragraph a block, and the addresses of its pictures.
function contentOf(post) {
  const pictures = [];
  const paragraphs = [];
  for (const block of post.blocks || []) {
    if (block.type === 'image') {
      const address = httpsAddress(block.userDefinedValue?.url);
      if (address) pictures.push(address);
      continue;
    }
    const text = (block.elements || []).map((element) => (typeof element.text === 'string' ? element.text : '')).join('');
    if (text.trim()) paragraphs.push(text);
  }
  return { pictures, paragraphs };
}

function postTitle(post) {
  return post.title || contentOf(post).paragraphs[0] || 'Capture';
}

function install(service) {
  const state = service.state;
  const roles = ['web'];
  const postPath = (post) => `/${encodeURIComponent(post.workspaceId)}/${encodeURIComponent(post.nuvloId)}`;

  service.route('GET', '/download', () => page(200, `${PRODUCT} for Linux`, `<h1>${PRODUCT} for Linux</h1>
<p>${PRODUCT} lives in the tray of your desktop: press its hotkey, select a part of the screen and it
becomes a post in your workspace.</p>
<p>Install the Debian package of the newest version with <code>sudo apt install ./nuvlo-capture_*.deb</code>,
or build it from source with CMake and install it with <code>sudo cmake --install build</code>.</p>`), { roles });

  service.route('GET', '/workspace/:workspaceId/view/:groupId', (ctx) => {
    const group = state.db.groups.get(ctx.params.groupId);
    const workspace = state.db.workspaces.get(ctx.params.workspaceId);
    if (!workspace || !group || group.workspaceId !== workspace.workspaceId) return notFound('This group');
    const posts = [...state.db.posts.values()]
      .filter((post) => post.groupId === group.groupId)
      .sort((a, b) => b.createAt - a.createAt);
    const items = posts.map((post) => `<li><a href="${escapeHTML(postPath(post))}">${escapeHTML(postTitle(post))}</a></li>`);
    return page(200, `${group.name} · ${workspace.name}`, `<h1>${escapeHTML(group.name)}</h1>
<p>${escapeHTML(workspace.name)}</p>
${items.length ? `<ul>\n${items.join('\n')}\n</ul>` : '<p>No posts yet.</p>'}`);
  }, { roles });

  service.route('GET', '/:workspaceId/:postId', (ctx) => {
    const post = state.db.posts.get(ctx.params.postId);
    if (!post || post.workspaceId !== ctx.params.workspaceId) return notFound('This post');
    const group = state.db.groups.get(post.groupId);
    const workspace = state.db.workspaces.get(post.workspaceId);
    const author = state.db.members.get(post.authorMemberId);
    const { pictures, paragraphs } = contentOf(post);
    const parts = [`<h1>${escapeHTML(postTitle(post))}</h1>`];
    const where = [author && `by ${author.name}`, group && `in ${group.name}`, workspace && `of ${workspace.name}`].filter(Boolean);
    if (where.length) parts.push(`<p>${escapeHTML(where.join(' '))}</p>`);
    for (const address of pictures) parts.push(`<p><img src="${escapeHTML(address)}" alt="Capture" style="max-width:100%"></p>`);
    for (const text of paragraphs) parts.push(`<p style="white-space:pre-wrap">${escapeHTML(text)}</p>`);
    if (typeof post.assistantReply === 'string') {
      parts.push(`<h2>Assistant</h2>\n<p style="white-space:pre-wrap">${escapeHTML(post.assistantReply)}</p>`);
    }
    if (group && workspace) {
      const groupPath = `/workspace/${encodeURIComponent(workspace.workspaceId)}/view/${encodeURIComponent(group.groupId)}`;
      parts.push(`<p><a href="${escapeHTML(groupPath)}">All posts of ${escapeHTML(group.name)}</a></p>`);
    }
    return page(200, postTitle(post), parts.join('\n'));
  }, { roles });
}

module.exports = { install };
