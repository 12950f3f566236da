#pragma once

// Browser sign-in: opens the web application's authorization page in the user's browser, waits
// for the redirect to the application's URL scheme, and returns the token that carries. It
// stores nothing; the caller puts the token into the auth middleware. It also reads a token's
// claims (without checking its signature: the token is only read for the user's ID, and the
// service checks it on every request).

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloCore/Workspace/TokenInfo.h"
#include "NuvloRuntime/Published.h"

namespace nuvlo::auth {

class WebAuthenticationSession;

class NuvloAuthHelper {
public:
    explicit NuvloAuthHelper(WebAuthenticationSession& session);
    ~NuvloAuthHelper();
    NuvloAuthHelper(const NuvloAuthHelper&) = delete;
    NuvloAuthHelper& operator=(const NuvloAuthHelper&) = delete;

    // The helper the application installed; std::logic_error when none is.
    static NuvloAuthHelper& shared();
    static void setShared(std::shared_ptr<NuvloAuthHelper> helper);

    // True from the start of a sign-in until it ends.
    runtime::Published<bool> running{false};

    // Signs in through the browser and returns the token. `scheme` is the application's URL
    // scheme: the authorization page's `third_party` and the scheme of the callback. Throws
    // SignInError, or the WebAuthenticationSessionError that ended the browser session (a newer
    // sign-in, the time limit, no browser).
    QCoro::Task<std::string> loginViaBrowser(std::string scheme);

    // Ends the pending sign-in: its loginViaBrowser throws WebAuthenticationSessionError
    // `cancelled`, and its callback is refused from now on. Nothing when none is pending.
    void cancel();

    // The sign-in itself, with the authorization address given. SignInError::invalidURL, and no
    // browser opened, when the address is not a URL or `scheme` is not a URL scheme.
    QCoro::Task<std::string> authenticate(std::string urlString, std::string scheme);

    // The value of the first query item named exactly "token" of the callback URL (empty when it
    // is "token="). SignInError::invalidResponse, and `running` false, when there is none or it
    // has no value.
    std::string token(std::string_view callbackURL);

    // "https://<web app host>/app/authorization?third_party=<scheme, percent-encoded>".
    static std::string authorizationAddress(std::string_view scheme);

    // The token's claims, or nothing when the text is not a token with a header object and a
    // claims object holding "sub", "scope", "iat" and "exp". No signature or time is checked.
    static std::optional<core::TokenInfo> decodeToken(std::string_view token);

private:
    WebAuthenticationSession& session_;
    // Lets a sign-in that ends after the helper is gone notice it.
    std::shared_ptr<NuvloAuthHelper*> self_;
    std::uint64_t latestSignIn_ = 0;
};

}  // namespace nuvlo::auth
