#include "NuvloAWS/Signing/Crypto.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/opensslv.h>

#include <QString>

#include <stdexcept>

#include "Platform/Runtime/ModuleLoadError.h"

namespace nuvlo::aws {

namespace {

#define NUVLO_AWS_TEXT(x) #x
#define NUVLO_AWS_VERSION_TEXT(x) NUVLO_AWS_TEXT(x)
// The library of the OpenSSL version whose headers the calls below are compiled against.
constexpr const char* kCryptoLibrary = "libcrypto.so." NUVLO_AWS_VERSION_TEXT(OPENSSL_SHLIB_VERSION);

// The few libcrypto functions the signer calls. The library is loaded by the first signature, not
// linked: a program that starts without signing anything (the tray client until its first upload)
// neither maps nor relocates it at start.
struct CryptoFunctions {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&HMAC) hmac = nullptr;
};

template <class Function>
void resolve(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(::dlsym(library, name));
    if (into == nullptr) {
        throw platform::ModuleLoadError(platform::ModuleLoadError::Reason::noEntry, "cryptography", QString::fromLatin1(kCryptoLibrary),
                                        QString::fromLatin1(name));
    }
}

// Loaded once per process (a failed load is tried again by the next call) and never unloaded.
const CryptoFunctions& crypto() {
    static const CryptoFunctions functions = [] {
        void* library = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            throw platform::ModuleLoadError(platform::ModuleLoadError::Reason::notLoadable, "cryptography",
                                            QString::fromLatin1(kCryptoLibrary), QString::fromLocal8Bit(why ? why : ""));
        }
        CryptoFunctions loaded;
        resolve(library, "EVP_Digest", loaded.digest);
        resolve(library, "EVP_sha256", loaded.sha256);
        resolve(library, "HMAC", loaded.hmac);
        return loaded;
    }();
    return functions;
}

}  // namespace

SHA256Digest sha256(std::string_view data) {
    const CryptoFunctions& library = crypto();
    SHA256Digest digest{};
    unsigned int length = 0;
    if (library.digest(data.data(), data.size(), digest.data(), &length, library.sha256(), nullptr) != 1 || length != digest.size()) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

SHA256Digest hmacSHA256(std::string_view key, std::string_view data) {
    const CryptoFunctions& library = crypto();
    SHA256Digest digest{};
    unsigned int length = 0;
    if (library.hmac(library.sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
                     data.size(), digest.data(), &length) == nullptr ||
        length != digest.size()) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return digest;
}

std::string hexEncode(const SHA256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    for (const auto byte : digest) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

}  // namespace nuvlo::aws
