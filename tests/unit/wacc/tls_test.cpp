// The market-data client verifies TLS certificates: a server whose certificate
// does not chain to a trusted authority gets no request answered.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "support/loopback_server.h"
#include "wacc/http.h"

namespace trevna::wacc {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};

// A fresh self-signed certificate for 127.0.0.1, valid for a day.
std::pair<std::unique_ptr<X509, CertDeleter>, std::unique_ptr<EVP_PKEY, KeyDeleter>> self_signed() {
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, CertDeleter> cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_sign(cert.get(), key.get(), EVP_sha256());
  return {std::move(cert), std::move(key)};
}

TEST(Tls, RefusesAServerWithAnUntrustedCertificate) {
  auto [cert, key] = self_signed();
  ASSERT_TRUE(cert && key);
  bool valid = false;
  trevna::testing::BasicLoopbackServer<httplib::SSLServer> server(
      [&valid](httplib::SSLServer& ssl) {
        valid = ssl.is_valid();
        ssl.Get("/page", [](const httplib::Request&, httplib::Response& response) {
          response.set_content(std::string(1000, 'x'), "text/plain");
        });
      },
      cert.get(), key.get());
  ASSERT_TRUE(valid);
  const int port = server.port();

  // The server answers a client that skips verification...
  httplib::SSLClient unchecked("127.0.0.1", port);
  unchecked.enable_server_certificate_verification(false);
  auto answer = unchecked.Get("/page");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // ...but not ours.
  EXPECT_FALSE(http_get("https://127.0.0.1:" + std::to_string(port) + "/page", 12));
}

}  // namespace
}  // namespace trevna::wacc
