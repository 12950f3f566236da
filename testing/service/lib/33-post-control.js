'use strict';
// Reading a post as the service holds it, so a test can check what a client's action left there.
//
// Controls (POST /__control/posts/<name>):
//   get {nuvloId}   the stored post -> {post} or {error}

function install(service) {
  const state = service.state;
  service.onControl('posts/get', ({ nuvloId } = {}) => {
    const post = state.db.posts.get(nuvloId);
    return post ? { post } : { error: `no post ${nuvloId}` };
  });
}

module.exports = { install };
