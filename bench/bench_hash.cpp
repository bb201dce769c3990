// Signing and checking document signatures against the bare OpenSSL calls on the same
// key and text: what the text conversion, Base64 and error handling around them cost.

#include "BenchSupport.h"
#include "documents/engine/DocClass_Hash.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

// Named after the file: the files of a program are compiled together.
namespace bench_hash {

// These three deleters let unique_ptr release OpenSSL objects through the library's own free
// functions on every way out of a scope.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

// Both sides work on this same text. The wrapper converts it on each call, while the raw
// benchmarks convert it once before the timing starts.
const QString kText =
    QStringLiteral("2024-03-05;2024-03-05T14:30:12;FT A/15;123.40;"
                   "chea5LfY2VJcqYup3y8r8dq6DdZu0DVF26tJAPDnBUo6+uh7Gg6sLJuetT82fq45JYmbMy+QPVhssnL"
                   "rdm3BdOyL/whbIFUeKlsVJIyplS0AVHjIoLlRdIn3Zqp63i9Pcr6d1h57Cm+m5mwcIyuwEVqNpHpMZa45B"
                   "DjdvIFuU7k=");

// A key made for this run, loaded the way the program loads a key file's text.
const TChaveAssinatura& Key() {
    // A static local, so the key is generated on the first call only and every later call returns
    // the same one. Signatures made in one place can thus be checked in another.
    static const std::shared_ptr<const TChaveAssinatura> key = [] {
        std::unique_ptr<EVP_PKEY, PkeyFree> k(EVP_RSA_gen(1024));
        std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
        // No cipher and no passphrase are given, so the PEM text is written unencrypted and
        // FromText can read it without a password.
        PEM_write_bio_PrivateKey(bio.get(), k.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        // Sets data to point into the BIO's own buffer. The QByteArray below copies the bytes
        // while bio still exists.
        const long len = BIO_get_mem_data(bio.get(), &data);
        return TChaveAssinatura::FromText(QByteArray(data, int(len)));
    }();
    return *key;
}

double g_sign = 0, g_signRaw = 0, g_verify = 0, g_verifyRaw = 0;

// Also reports the number of operations, so that the library prints a rate per second beside the
// time.
template <typename Work> double timed(benchmark::State& state, Work work) {
    const double seconds = kvbench::meanSeconds(state, work);
    state.SetItemsProcessed(state.iterations());
    return seconds;
}

QByteArray RawSign(const QByteArray& text) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    // On entry len tells OpenSSL how much room there is, and on return it holds the length used. A
    // 1024-bit RSA key gives 128 bytes, so the array is cut from 256 to 128 afterwards; a key of
    // more than 2048 bits would need more room.
    size_t len = 256;
    QByteArray sig(int(len), '\0');
    // The init call fills pctx, which belongs to ctx and must not be freed separately. The padding
    // can be set only after this call and has to be set before signing.
    EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha1(), nullptr, Key().Key());
    EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()));
    sig.resize(int(len));
    return sig;
}

void BM_SignString(benchmark::State& state) {
    // Makes the key before the timing starts, as generating it takes far longer than a signature.
    Key();
    g_sign = timed(state, [] { benchmark::DoNotOptimize(THash::SignString(kText, Key())); });
}
BENCHMARK(BM_SignString)->Unit(benchmark::kMicrosecond);

void BM_SignRaw(benchmark::State& state) {
    const QByteArray text = kText.toUtf8();
    g_signRaw = timed(state, [&] { benchmark::DoNotOptimize(RawSign(text)); });
}
BENCHMARK(BM_SignRaw)->Unit(benchmark::kMicrosecond);

void BM_VerifyString(benchmark::State& state) {
    // Signed once, outside the timing, so that only the check is measured.
    const QString sig = THash::SignString(kText, Key());
    g_verify = timed(state, [&] { benchmark::DoNotOptimize(THash::VerifyString(kText, sig, Key())); });
}
BENCHMARK(BM_VerifyString)->Unit(benchmark::kMicrosecond);

void BM_VerifyRaw(benchmark::State& state) {
    const QByteArray text = kText.toUtf8();
    const QByteArray sig = RawSign(text);
    // A new context for each check, as RawSign does for each signature, so that setting it up
    // counts in both raw figures.
    g_verifyRaw = timed(state, [&] {
        std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
        EVP_PKEY_CTX* pctx = nullptr;
        EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha1(), nullptr, Key().Key());
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
        benchmark::DoNotOptimize(EVP_DigestVerify(
            ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
            reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size())));
    });
}
BENCHMARK(BM_VerifyRaw)->Unit(benchmark::kMicrosecond);

// Rates are the inverse of the mean seconds, but the ratio is between times: 1.10 means the
// wrapper takes 10 percent longer than bare OpenSSL. Each line needs both of its benchmarks to
// have run.
KV_BENCH_SUMMARY {
    if (g_sign > 0 && g_signRaw > 0)
        std::printf("signing: %.0f/s, raw OpenSSL %.0f/s, ratio %.2f\n", 1 / g_sign, 1 / g_signRaw,
                    g_sign / g_signRaw);
    if (g_verify > 0 && g_verifyRaw > 0)
        std::printf("verifying: %.0f/s, raw OpenSSL %.0f/s, ratio %.2f\n", 1 / g_verify, 1 / g_verifyRaw,
                    g_verify / g_verifyRaw);
}

} // namespace bench_hash
