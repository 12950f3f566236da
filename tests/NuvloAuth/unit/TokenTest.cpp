/*
 * These tests cover what happens to a token without any browser: taking it out of a callback
 * address, building the authorization address, and reading the claims inside it. A small base64url
 * encoder builds the tokens, so the decoder under test is checked against independent code and
 * against fixed strings. Decoding claims gives an empty result on bad input, while taking a token
 * from an address throws and clears the helper's running flag.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include <optional>
#include <string>

#include "NuvloAuth/Base64URL.h"
#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloAuth/SignInError.h"
#include "NuvloAuth/WebAuthenticationSession.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/ManualClock.h"

namespace {

using namespace nuvlo::auth;

TEST(CallbackToken, FirstItemNamedTokenExactlyGivesTheToken) {
    struct Case {
        const char* url;
        std::optional<std::string> token;  // none: invalidResponse
    };
    // The first item named exactly "token" decides, even if it is unusable: "?token&token=abc"
    // gives nothing, because the first has no value, while "token=" gives an empty token. Percent
    // escapes are decoded, so "a%2Bb%3D%3D" becomes "a+b==", but a literal "+" stays a plus and is
    // not read as a space. An item in the fragment does not count.
    const Case cases[] = {
        {"nuvlocapture://callback?state=s1&token=abc", "abc"},
        {"nuvlocapture://callback?token=abc&state=s1", "abc"},
        {"nuvlocapture://callback?token=first&token=second", "first"},
        {"nuvlocapture://callback?token=", ""},
        {"nuvlocapture://callback?token=a%2Bb%3D%3D", "a+b=="},
        {"nuvlocapture://callback?token=a+b", "a+b"},
        {"nuvlocapture://callback?token=eyJh.eyJz.c2ln#fragment", "eyJh.eyJz.c2ln"},
        {"nuvlocapture://callback?Token=abc", std::nullopt},
        {"nuvlocapture://callback?token", std::nullopt},
        {"nuvlocapture://callback?token&token=abc", std::nullopt},
        {"nuvlocapture://callback", std::nullopt},
        {"nuvlocapture://callback#token=abc", std::nullopt},
        {"nuvlocapture://callback?token=%zz", std::nullopt},
        {"no scheme?token=abc", std::nullopt},
    };
    nuvlo::runtime::ManualClock clock;
    // The opener can refuse, since this test calls just token(), which works on the address it is
    // given and needs no pending sign-in.
    WebAuthenticationSession session([](const QUrl&, const std::function<void()>&) { return false; }, clock);
    NuvloAuthHelper helper(session);
    for (const Case& c : cases) {
        // Raised by hand before each case, so that finding it lowered after a failure proves that
        // token() did it.
        helper.running.set(true);
        if (c.token) {
            EXPECT_EQ(helper.token(c.url), *c.token) << c.url;
            continue;
        }
        try {
            helper.token(c.url);
            ADD_FAILURE() << "a token from " << c.url;
        } catch (const SignInError& error) {
            EXPECT_EQ(error, SignInError::invalidResponse()) << c.url;
            EXPECT_FALSE(helper.running.get()) << c.url;
        }
    }
}

// In the second address "+", "&", "=", "#" and the space turn into %2B, %26, %3D, %23 and %20, so
// the whole text stays the value of third_party. If "&" were left alone, "state=forged" would
// become an item of its own beside the real state that a sign-in appends.
TEST(AuthorizationAddress, SchemeIsPercentEncodedIntoTheQuery) {
    const std::string host = nuvlo::core::NuvloEnv::domain();
    EXPECT_EQ(NuvloAuthHelper::authorizationAddress("NuvloCapture"),
              "https://" + host + "/app/authorization?third_party=NuvloCapture");
    // A scheme can neither add query items of its own nor end the address.
    EXPECT_EQ(NuvloAuthHelper::authorizationAddress("nuvlo+dev.x&state=forged#x y"),
              "https://" + host + "/app/authorization?third_party=nuvlo%2Bdev.x%26state%3Dforged%23x%20y");
}

// --- claims ---------------------------------------------------------------------------------------

std::string base64URL(const std::string& bytes) {
    // The URL alphabet: positions 62 and 63 are "-" and "_", where standard base64 has "+" and
    // "/".
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Three bytes make 24 bits, written as four 6-bit characters: "abc" is 0x616263, which splits
    // into 24, 22, 9 and 35, giving "YWJj". The test is written as i + 2 < size because size() - 2
    // would wrap around for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended where char is signed, which
        // would spill ones into the higher positions.
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
    }
    // One byte is left over: its 8 bits need two characters, the second filled up with zero bits,
    // so "a" becomes "YQ". No "=" is added.
    if (i + 1 == bytes.size()) {
        const auto n = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        // Two bytes are left over: 16 bits need three characters, so "ab" becomes "YWI".
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

const std::string kHeader = base64URL(R"({"alg":"HS256","typ":"JWT"})");

// The signature argument carries its own leading dot, so an empty string gives a token of two
// parts and not one with an empty third part.
std::string tokenWithClaims(const std::string& claims, const std::string& signature = ".c2lnbmF0dXJl") {
    return kHeader + "." + base64URL(claims) + signature;
}

TEST(TokenClaims, ReadWithoutCheckingSignatureOrTime) {
    struct Case {
        const char* what;
        std::string token;
        std::string sub;
        std::int64_t iat;
        std::int64_t exp;
    };
    // Neither the signature, the header's algorithm nor the expiry affects decoding. An exp of
    // 20.0 is read as 20, because it has no fraction. The claims of the padded case are 41 bytes
    // long, which encode to 55 characters, so the single "=" completes a multiple of four.
    const Case cases[] = {
        {"a signature that does not match",
         tokenWithClaims(R"({"sub":"u-alice","iat":1700000000,"exp":1700604800,"scope":"user"})", ".bm90LWl0"),
         "u-alice", 1700000000, 1700604800},
        {"only two parts", tokenWithClaims(R"({"sub":"u-bob","iat":1,"exp":2,"scope":"user"})", ""), "u-bob", 1, 2},
        {"an expiry long past", tokenWithClaims(R"({"sub":"u-bob","iat":1,"exp":2,"scope":"user"})"), "u-bob", 1, 2},
        {"other claims and a header naming no algorithm",
         base64URL(R"({"alg":"none"})") + "." +
             base64URL(R"({"aud":"x","sub":"u-carol","scope":"user","iat":10,"exp":20.0,"nested":{"a":[1]}})") + ".",
         "u-carol", 10, 20},
        {"padding left in place", kHeader + "." + base64URL(R"({"sub":"u-d","iat":1,"exp":2,"scope":"s"})") + "=.x",
         "u-d", 1, 2},
    };
    for (const Case& c : cases) {
        const auto info = NuvloAuthHelper::decodeToken(c.token);
        ASSERT_TRUE(info.has_value()) << c.what;
        EXPECT_EQ(info->sub, c.sub) << c.what;
        EXPECT_EQ(info->iat, c.iat) << c.what;
        EXPECT_EQ(info->exp, c.exp) << c.what;
        EXPECT_EQ(info->token, c.token) << c.what;
    }
}

TEST(TokenClaims, LengthsThatAreNotMultiplesOfFourDecode) {
    // Claims whose base64url text is 2 and 3 characters past a multiple of four.
    for (const std::string sub : {"u", "uu", "uuu"}) {
        // The claims are 42, 43 and 44 bytes long, which encode to 56, 58 and 59 characters:
        // remainders 0, 2 and 3 modulo four. A remainder of 1 can't arise from whole bytes.
        const std::string claims = R"({"sub":")" + sub + R"(","iat":1,"exp":2,"scope":"user"})";
        const auto info = NuvloAuthHelper::decodeToken(tokenWithClaims(claims));
        ASSERT_TRUE(info.has_value()) << base64URL(claims).size() % 4;
        EXPECT_EQ(info->sub, sub);
    }
    EXPECT_EQ(kHeader.size() % 4, 0u);
    const std::string shortHeader = base64URL(R"({"a":1})");  // 10 characters
    ASSERT_NE(shortHeader.size() % 4, 0u);
    // The header is decoded as well, so its length must be free in the same way as that of the
    // claims.
    EXPECT_TRUE(NuvloAuthHelper::decodeToken(shortHeader + "." + base64URL(R"({"sub":"s","iat":1,"exp":2,"scope":"x"})")));
}

TEST(TokenClaims, AnythingElseDecodesToNothing) {
    // Each required claim has to be present with its own type: a number given as text or an exp of
    // 2.5 voids the whole result, with no partly filled one. The header must be a JSON object too,
    // even though its algorithm is not used.
    const std::pair<const char*, std::string> cases[] = {
        {"no scope", tokenWithClaims(R"({"sub":"u","iat":1,"exp":2})")},
        {"iat as text", tokenWithClaims(R"({"sub":"u","iat":"1","exp":2,"scope":"user"})")},
        {"exp with a fraction", tokenWithClaims(R"({"sub":"u","iat":1,"exp":2.5,"scope":"user"})")},
        {"sub as null", tokenWithClaims(R"({"sub":null,"iat":1,"exp":2,"scope":"user"})")},
        {"claims not an object", tokenWithClaims(R"(["sub","u"])")},
        {"claims not JSON", tokenWithClaims("sub=u")},
        {"header not an object", base64URL("[]") + "." + base64URL(R"({"sub":"u","iat":1,"exp":2,"scope":"x"})")},
        {"header not base64url", "eyJ*.x"},
        {"no dot", kHeader},
        {"empty", ""},
        {"dots only", ".."},
    };
    for (const auto& [what, token] : cases) EXPECT_FALSE(NuvloAuthHelper::decodeToken(token).has_value()) << what;
}

TEST(Base64URL, PaddingIsOptionalButMustFitAndOnlyTheURLAlphabetCounts) {
    // "-_8" holds the values 62, 63 and 60, whose first 16 bits are 0xfb 0xff; "+/8" would be the
    // same bytes in the standard alphabet and is refused. One character past a full group carries
    // 6 bits, too few for a byte. Padding, when present, must be exactly what completes the group:
    // two for "YQ", one for "YWI", none for "YWJj".
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", ""},          {"YQ", "a"},          {"YWI", "ab"},       {"YWJj", "abc"},
        {"YQ==", "a"},     {"YWI=", "ab"},       {"-_8", "\xfb\xff"}, {"Y", std::nullopt},
        {"YWJjZ", std::nullopt}, {"YQ=", std::nullopt}, {"YQ===", std::nullopt}, {"YWJj====", std::nullopt},
        {"YQ==YQ", std::nullopt}, {"+/8", std::nullopt}, {"YW J", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(decodeBase64URL(text), bytes) << text;
}

}  // namespace
