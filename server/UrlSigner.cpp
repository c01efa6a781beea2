/*
 * Loads signing keys from a file, signs canonical queries with HMAC-SHA256 and checks signatures
 * given back. fromKeyFile builds a signer only when it finds at least one key; sign uses the first
 * key, and accepts tries all of them. Both go through signatureWith, so a signature made here
 * compares equal to one checked here.
 */
#include "server/UrlSigner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

namespace server {

namespace {

// Keys files are a few lines; anything larger is not one.
constexpr qint64 maxKeyFileBytes = 64 * 1024;

// fromRawData wraps the query without copying it. The 32-byte MAC encodes to 43 base64url
// characters.
std::string signatureWith(const QByteArray& key, std::string_view query) {
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray::fromRawData(query.data(), static_cast<qsizetype>(query.size())), key,
        QCryptographicHash::Sha256);
    return mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Compares without leaving early, so that the time taken tells nothing of how much matched.
bool sameInConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

std::optional<UrlSigner> UrlSigner::fromKeyFile(const std::string& path, std::string& error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    // Reads one byte past the limit, so a file longer than the limit shows up as oversized rather
    // than being cut short.
    const QByteArray text = file.read(maxKeyFileBytes + 1);
    if (text.size() > maxKeyFileBytes) {
        error = path + " is larger than a key file";
        return std::nullopt;
    }
    std::vector<QByteArray> keys;
    // Only trailing blanks are removed; leading spaces stay part of the key.
    for (QByteArray line : text.split('\n')) {
        while (!line.isEmpty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        // One short key refuses the whole file, not just that line.
        if (line.size() < minKeyBytes) {
            error =
                "a key in " + path + " is shorter than " + std::to_string(minKeyBytes) + " bytes";
            return std::nullopt;
        }
        keys.push_back(line);
    }
    if (keys.empty()) {
        error = path + " holds no key";
        return std::nullopt;
    }
    return UrlSigner(std::move(keys));
}

UrlSigner::UrlSigner(std::vector<QByteArray> keys) : keys_(std::move(keys)) {}

std::string UrlSigner::sign(std::string_view canonicalQuery) const {
    // Uses the first key, as written in the file.
    return signatureWith(keys_.front(), canonicalQuery);
}

bool UrlSigner::accepts(std::string_view canonicalQuery, std::string_view signature) const {
    bool accepted = false;
    // Checks every key without stopping at a match, so the time taken does not tell which key
    // matched.
    for (const QByteArray& key : keys_) {
        accepted |= sameInConstantTime(signatureWith(key, canonicalQuery), signature);
    }
    return accepted;
}

}  // namespace server
