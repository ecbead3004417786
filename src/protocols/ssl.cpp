/*
 * Decodes SSL 2 Client Hellos and SSL 3 / TLS record streams for the Description and the detail
 * tree. SSLSummary classifies the segment from its first bytes and names only the first record.
 * SSLTree walks every record through Record, which hands handshake records to Handshake, and
 * Handshake hands hellos and certificates to their own readers. A hello is read twice: ReadLayout
 * first finds its extensions and whether it speaks TLS 1.3 without adding lines, then HelloStart
 * and ClientHello or ServerHello add its fields in order, and Extensions shows each extension
 * through ExtensionValue. SSLv2ClientHello, Record and Extensions narrow the layer with save and
 * limit so that nested reads stop at the end of what they decode, and each restores it before
 * returning.
 */
#include "protocols/ssl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// The content types that get a body; any other type, Alert (21) among them, shows only its header
// lines.
constexpr uint8_t kChangeCipher = 20, kHandshake = 22, kApplicationData = 23;
// The handshake types whose bodies are decoded; other types are only named.
constexpr uint8_t kClientHello = 1, kServerHello = 2, kCertificate = 11, kClientKeyExchange = 16;
// A record header is a type, two version bytes and a two-byte length. A handshake header is a type
// and a three-byte length. A hello's random is 32 bytes: the first four are read as a time and
// these 28 follow them.
constexpr size_t kRecordHeader = 5, kHandshakeHeader = 4, kRandomBytes = 28;

constexpr LookupTableRec kContentTypes[] = {{kChangeCipher, "Change Cipher Spec"},
                                            {21, "Alert"},
                                            {kHandshake, "Handshake"},
                                            {kApplicationData, "Application Data"}};

// A type missing here gets an empty name from HandshakeName, and Handshake then shows the message
// as "Encrypted".
constexpr LookupTableRec kHandshakeTypes[] = {{0, "Hello Request"},
                                              {kClientHello, "Client Hello"},
                                              {kServerHello, "Server Hello"},
                                              {kCertificate, "Certificate"},
                                              {12, "Server Key Exchange"},
                                              {13, "Certificate Request"},
                                              {14, "Server Hello Done"},
                                              {15, "Certificate Verify"},
                                              {kClientKeyExchange, "Client Key Exchange"},
                                              {20, "Finished"}};

// SSL version 2 cipher kinds (three bytes) and SSL version 3 / TLS cipher
// suites (two bytes).
constexpr LookupTableLongRec kCiphers[] = {
    {0x0001, "TLS_RSA_WITH_NULL_MD5"},
    {0x0002, "TLS_RSA_WITH_NULL_SHA"},
    {0x0003, "TLS_RSA_EXPORT_WITH_RC4_40_MD5"},
    {0x0004, "TLS_RSA_WITH_RC4_128_MD5"},
    {0x0005, "TLS_RSA_WITH_RC4_128_SHA"},
    {0x0006, "TLS_RSA_EXPORT_WITH_RC2_CBC_40_MD5"},
    {0x0007, "TLS_RSA_WITH_IDEA_CBC_SHA"},
    {0x0008, "TLS_RSA_EXPORT_WITH_DES40_CBC_SHA"},
    {0x0009, "TLS_RSA_WITH_DES_CBC_SHA"},
    {0x000A, "TLS_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x000B, "TLS_DH_DSS_EXPORT_WITH_DES40_CBC_SHA"},
    {0x000C, "TLS_DH_DSS_WITH_DES_CBC_SHA"},
    {0x000D, "TLS_DH_DSS_WITH_3DES_EDE_CBC_SHA"},
    {0x000E, "TLS_DH_RSA_EXPORT_WITH_DES40_CBC_SHA"},
    {0x000F, "TLS_DH_RSA_WITH_DES_CBC_SHA"},
    {0x0010, "TLS_DH_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x0011, "TLS_DHE_DSS_EXPORT_WITH_DES40_CBC_SHA"},
    {0x0012, "TLS_DHE_DSS_WITH_DES_CBC_SHA"},
    {0x0013, "TLS_DHE_DSS_WITH_3DES_EDE_CBC_SHA"},
    {0x0014, "TLS_DHE_RSA_EXPORT_WITH_DES40_CBC_SHA"},
    {0x0015, "TLS_DHE_RSA_WITH_DES_CBC_SHA"},
    {0x0016, "TLS_DHE_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x0017, "TLS_DH_anon_EXPORT_WITH_RC4_40_MD5"},
    {0x0018, "TLS_DH_anon_WITH_RC4_128_MD5"},
    {0x0019, "TLS_DH_anon_EXPORT_WITH_DES40_CBC_SHA"},
    {0x001A, "TLS_DH_anon_WITH_DES_CBC_SHA"},
    {0x001B, "TLS_DH_anon_WITH_3DES_EDE_CBC_SHA"},
    {0x001C, "SSL_FORTEZZA_KEA_WITH_NULL_SHA"},
    {0x001D, "SSL_FORTEZZA_KEA_WITH_FORTEZZA_CBC_SHA"},
    {0x001E, "SSL_FORTEZZA_KEA_WITH_RC4_128_SHA"},
    {0x0060, "TLS_RSA_EXPORT1024_WITH_RC4_56_MD5"},
    {0x0061, "TLS_RSA_EXPORT1024_WITH_RC2_CBC_56_MD5"},
    {0x0062, "TLS_RSA_EXPORT1024_WITH_DES_CBC_SHA"},
    {0x0063, "TLS_DHE_DSS_EXPORT1024_WITH_DES_CBC_SHA"},
    {0x0064, "TLS_RSA_EXPORT1024_WITH_RC4_56_SHA"},
    {0x0065, "TLS_DHE_DSS_EXPORT1024_WITH_RC4_56_SHA"},
    {0x0066, "TLS_DHE_DSS_WITH_RC4_128_SHA"},
    {0x0000, "TLS_NULL_WITH_NULL_NULL"},
    {0x001F, "TLS_KRB5_WITH_3DES_EDE_CBC_SHA"},
    {0x0020, "TLS_KRB5_WITH_RC4_128_SHA"},
    {0x0021, "TLS_KRB5_WITH_IDEA_CBC_SHA"},
    {0x0022, "TLS_KRB5_WITH_DES_CBC_MD5"},
    {0x0023, "TLS_KRB5_WITH_3DES_EDE_CBC_MD5"},
    {0x0024, "TLS_KRB5_WITH_RC4_128_MD5"},
    {0x0025, "TLS_KRB5_WITH_IDEA_CBC_MD5"},
    {0x0026, "TLS_KRB5_EXPORT_WITH_DES_CBC_40_SHA"},
    {0x0027, "TLS_KRB5_EXPORT_WITH_RC2_CBC_40_SHA"},
    {0x0028, "TLS_KRB5_EXPORT_WITH_RC4_40_SHA"},
    {0x0029, "TLS_KRB5_EXPORT_WITH_DES_CBC_40_MD5"},
    {0x002A, "TLS_KRB5_EXPORT_WITH_RC2_CBC_40_MD5"},
    {0x002B, "TLS_KRB5_EXPORT_WITH_RC4_40_MD5"},
    {0x002C, "TLS_PSK_WITH_NULL_SHA"},
    {0x002D, "TLS_DHE_PSK_WITH_NULL_SHA"},
    {0x002E, "TLS_RSA_PSK_WITH_NULL_SHA"},
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA"},
    {0x0030, "TLS_DH_DSS_WITH_AES_128_CBC_SHA"},
    {0x0031, "TLS_DH_RSA_WITH_AES_128_CBC_SHA"},
    {0x0032, "TLS_DHE_DSS_WITH_AES_128_CBC_SHA"},
    {0x0033, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA"},
    {0x0034, "TLS_DH_anon_WITH_AES_128_CBC_SHA"},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA"},
    {0x0036, "TLS_DH_DSS_WITH_AES_256_CBC_SHA"},
    {0x0037, "TLS_DH_RSA_WITH_AES_256_CBC_SHA"},
    {0x0038, "TLS_DHE_DSS_WITH_AES_256_CBC_SHA"},
    {0x0039, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA"},
    {0x003A, "TLS_DH_anon_WITH_AES_256_CBC_SHA"},
    {0x003B, "TLS_RSA_WITH_NULL_SHA256"},
    {0x003C, "TLS_RSA_WITH_AES_128_CBC_SHA256"},
    {0x003D, "TLS_RSA_WITH_AES_256_CBC_SHA256"},
    {0x003E, "TLS_DH_DSS_WITH_AES_128_CBC_SHA256"},
    {0x003F, "TLS_DH_RSA_WITH_AES_128_CBC_SHA256"},
    {0x0040, "TLS_DHE_DSS_WITH_AES_128_CBC_SHA256"},
    {0x0041, "TLS_RSA_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0042, "TLS_DH_DSS_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0043, "TLS_DH_RSA_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0044, "TLS_DHE_DSS_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0045, "TLS_DHE_RSA_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0046, "TLS_DH_anon_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0067, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0x0068, "TLS_DH_DSS_WITH_AES_256_CBC_SHA256"},
    {0x0069, "TLS_DH_RSA_WITH_AES_256_CBC_SHA256"},
    {0x006A, "TLS_DHE_DSS_WITH_AES_256_CBC_SHA256"},
    {0x006B, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA256"},
    {0x006C, "TLS_DH_anon_WITH_AES_128_CBC_SHA256"},
    {0x006D, "TLS_DH_anon_WITH_AES_256_CBC_SHA256"},
    {0x0084, "TLS_RSA_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0085, "TLS_DH_DSS_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0086, "TLS_DH_RSA_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0087, "TLS_DHE_DSS_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0088, "TLS_DHE_RSA_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0089, "TLS_DH_anon_WITH_CAMELLIA_256_CBC_SHA"},
    {0x008A, "TLS_PSK_WITH_RC4_128_SHA"},
    {0x008B, "TLS_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0x008C, "TLS_PSK_WITH_AES_128_CBC_SHA"},
    {0x008D, "TLS_PSK_WITH_AES_256_CBC_SHA"},
    {0x008E, "TLS_DHE_PSK_WITH_RC4_128_SHA"},
    {0x008F, "TLS_DHE_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0x0090, "TLS_DHE_PSK_WITH_AES_128_CBC_SHA"},
    {0x0091, "TLS_DHE_PSK_WITH_AES_256_CBC_SHA"},
    {0x0092, "TLS_RSA_PSK_WITH_RC4_128_SHA"},
    {0x0093, "TLS_RSA_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0x0094, "TLS_RSA_PSK_WITH_AES_128_CBC_SHA"},
    {0x0095, "TLS_RSA_PSK_WITH_AES_256_CBC_SHA"},
    {0x0096, "TLS_RSA_WITH_SEED_CBC_SHA"},
    {0x0097, "TLS_DH_DSS_WITH_SEED_CBC_SHA"},
    {0x0098, "TLS_DH_RSA_WITH_SEED_CBC_SHA"},
    {0x0099, "TLS_DHE_DSS_WITH_SEED_CBC_SHA"},
    {0x009A, "TLS_DHE_RSA_WITH_SEED_CBC_SHA"},
    {0x009B, "TLS_DH_anon_WITH_SEED_CBC_SHA"},
    {0x009C, "TLS_RSA_WITH_AES_128_GCM_SHA256"},
    {0x009D, "TLS_RSA_WITH_AES_256_GCM_SHA384"},
    {0x009E, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0x009F, "TLS_DHE_RSA_WITH_AES_256_GCM_SHA384"},
    {0x00A0, "TLS_DH_RSA_WITH_AES_128_GCM_SHA256"},
    {0x00A1, "TLS_DH_RSA_WITH_AES_256_GCM_SHA384"},
    {0x00A2, "TLS_DHE_DSS_WITH_AES_128_GCM_SHA256"},
    {0x00A3, "TLS_DHE_DSS_WITH_AES_256_GCM_SHA384"},
    {0x00A4, "TLS_DH_DSS_WITH_AES_128_GCM_SHA256"},
    {0x00A5, "TLS_DH_DSS_WITH_AES_256_GCM_SHA384"},
    {0x00A6, "TLS_DH_anon_WITH_AES_128_GCM_SHA256"},
    {0x00A7, "TLS_DH_anon_WITH_AES_256_GCM_SHA384"},
    {0x00A8, "TLS_PSK_WITH_AES_128_GCM_SHA256"},
    {0x00A9, "TLS_PSK_WITH_AES_256_GCM_SHA384"},
    {0x00AA, "TLS_DHE_PSK_WITH_AES_128_GCM_SHA256"},
    {0x00AB, "TLS_DHE_PSK_WITH_AES_256_GCM_SHA384"},
    {0x00AC, "TLS_RSA_PSK_WITH_AES_128_GCM_SHA256"},
    {0x00AD, "TLS_RSA_PSK_WITH_AES_256_GCM_SHA384"},
    {0x00AE, "TLS_PSK_WITH_AES_128_CBC_SHA256"},
    {0x00AF, "TLS_PSK_WITH_AES_256_CBC_SHA384"},
    {0x00B0, "TLS_PSK_WITH_NULL_SHA256"},
    {0x00B1, "TLS_PSK_WITH_NULL_SHA384"},
    {0x00B2, "TLS_DHE_PSK_WITH_AES_128_CBC_SHA256"},
    {0x00B3, "TLS_DHE_PSK_WITH_AES_256_CBC_SHA384"},
    {0x00B4, "TLS_DHE_PSK_WITH_NULL_SHA256"},
    {0x00B5, "TLS_DHE_PSK_WITH_NULL_SHA384"},
    {0x00B6, "TLS_RSA_PSK_WITH_AES_128_CBC_SHA256"},
    {0x00B7, "TLS_RSA_PSK_WITH_AES_256_CBC_SHA384"},
    {0x00B8, "TLS_RSA_PSK_WITH_NULL_SHA256"},
    {0x00B9, "TLS_RSA_PSK_WITH_NULL_SHA384"},
    {0x00BA, "TLS_RSA_WITH_CAMELLIA_128_CBC_SHA256"},
    {0x00BB, "TLS_DH_DSS_WITH_CAMELLIA_128_CBC_SHA256"},
    {0x00BC, "TLS_DH_RSA_WITH_CAMELLIA_128_CBC_SHA256"},
    {0x00BD, "TLS_DHE_DSS_WITH_CAMELLIA_128_CBC_SHA256"},
    {0x00BE, "TLS_DHE_RSA_WITH_CAMELLIA_128_CBC_SHA256"},
    {0x00BF, "TLS_DH_anon_WITH_CAMELLIA_128_CBC_SHA256"},
    {0x00C0, "TLS_RSA_WITH_CAMELLIA_256_CBC_SHA256"},
    {0x00C1, "TLS_DH_DSS_WITH_CAMELLIA_256_CBC_SHA256"},
    {0x00C2, "TLS_DH_RSA_WITH_CAMELLIA_256_CBC_SHA256"},
    {0x00C3, "TLS_DHE_DSS_WITH_CAMELLIA_256_CBC_SHA256"},
    {0x00C4, "TLS_DHE_RSA_WITH_CAMELLIA_256_CBC_SHA256"},
    {0x00C5, "TLS_DH_anon_WITH_CAMELLIA_256_CBC_SHA256"},
    {0x00C6, "TLS_SM4_GCM_SM3"},
    {0x00C7, "TLS_SM4_CCM_SM3"},
    {0x00FF, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV"},
    {0x1301, "TLS_AES_128_GCM_SHA256"},
    {0x1302, "TLS_AES_256_GCM_SHA384"},
    {0x1303, "TLS_CHACHA20_POLY1305_SHA256"},
    {0x1304, "TLS_AES_128_CCM_SHA256"},
    {0x1305, "TLS_AES_128_CCM_8_SHA256"},
    {0x5600, "TLS_FALLBACK_SCSV"},
    {0xC001, "TLS_ECDH_ECDSA_WITH_NULL_SHA"},
    {0xC002, "TLS_ECDH_ECDSA_WITH_RC4_128_SHA"},
    {0xC003, "TLS_ECDH_ECDSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC004, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA"},
    {0xC005, "TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA"},
    {0xC006, "TLS_ECDHE_ECDSA_WITH_NULL_SHA"},
    {0xC007, "TLS_ECDHE_ECDSA_WITH_RC4_128_SHA"},
    {0xC008, "TLS_ECDHE_ECDSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC009, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
    {0xC00A, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA"},
    {0xC00B, "TLS_ECDH_RSA_WITH_NULL_SHA"},
    {0xC00C, "TLS_ECDH_RSA_WITH_RC4_128_SHA"},
    {0xC00D, "TLS_ECDH_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC00E, "TLS_ECDH_RSA_WITH_AES_128_CBC_SHA"},
    {0xC00F, "TLS_ECDH_RSA_WITH_AES_256_CBC_SHA"},
    {0xC010, "TLS_ECDHE_RSA_WITH_NULL_SHA"},
    {0xC011, "TLS_ECDHE_RSA_WITH_RC4_128_SHA"},
    {0xC012, "TLS_ECDHE_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
    {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA"},
    {0xC015, "TLS_ECDH_anon_WITH_NULL_SHA"},
    {0xC016, "TLS_ECDH_anon_WITH_RC4_128_SHA"},
    {0xC017, "TLS_ECDH_anon_WITH_3DES_EDE_CBC_SHA"},
    {0xC018, "TLS_ECDH_anon_WITH_AES_128_CBC_SHA"},
    {0xC019, "TLS_ECDH_anon_WITH_AES_256_CBC_SHA"},
    {0xC01A, "TLS_SRP_SHA_WITH_3DES_EDE_CBC_SHA"},
    {0xC01B, "TLS_SRP_SHA_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC01C, "TLS_SRP_SHA_DSS_WITH_3DES_EDE_CBC_SHA"},
    {0xC01D, "TLS_SRP_SHA_WITH_AES_128_CBC_SHA"},
    {0xC01E, "TLS_SRP_SHA_RSA_WITH_AES_128_CBC_SHA"},
    {0xC01F, "TLS_SRP_SHA_DSS_WITH_AES_128_CBC_SHA"},
    {0xC020, "TLS_SRP_SHA_WITH_AES_256_CBC_SHA"},
    {0xC021, "TLS_SRP_SHA_RSA_WITH_AES_256_CBC_SHA"},
    {0xC022, "TLS_SRP_SHA_DSS_WITH_AES_256_CBC_SHA"},
    {0xC023, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256"},
    {0xC024, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA384"},
    {0xC025, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA256"},
    {0xC026, "TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA384"},
    {0xC027, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0xC028, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384"},
    {0xC029, "TLS_ECDH_RSA_WITH_AES_128_CBC_SHA256"},
    {0xC02A, "TLS_ECDH_RSA_WITH_AES_256_CBC_SHA384"},
    {0xC02B, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
    {0xC02C, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384"},
    {0xC02D, "TLS_ECDH_ECDSA_WITH_AES_128_GCM_SHA256"},
    {0xC02E, "TLS_ECDH_ECDSA_WITH_AES_256_GCM_SHA384"},
    {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
    {0xC031, "TLS_ECDH_RSA_WITH_AES_128_GCM_SHA256"},
    {0xC032, "TLS_ECDH_RSA_WITH_AES_256_GCM_SHA384"},
    {0xC033, "TLS_ECDHE_PSK_WITH_RC4_128_SHA"},
    {0xC034, "TLS_ECDHE_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0xC035, "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA"},
    {0xC036, "TLS_ECDHE_PSK_WITH_AES_256_CBC_SHA"},
    {0xC037, "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256"},
    {0xC038, "TLS_ECDHE_PSK_WITH_AES_256_CBC_SHA384"},
    {0xC039, "TLS_ECDHE_PSK_WITH_NULL_SHA"},
    {0xC03A, "TLS_ECDHE_PSK_WITH_NULL_SHA256"},
    {0xC03B, "TLS_ECDHE_PSK_WITH_NULL_SHA384"},
    {0xC03C, "TLS_RSA_WITH_ARIA_128_CBC_SHA256"},
    {0xC03D, "TLS_RSA_WITH_ARIA_256_CBC_SHA384"},
    {0xC03E, "TLS_DH_DSS_WITH_ARIA_128_CBC_SHA256"},
    {0xC03F, "TLS_DH_DSS_WITH_ARIA_256_CBC_SHA384"},
    {0xC040, "TLS_DH_RSA_WITH_ARIA_128_CBC_SHA256"},
    {0xC041, "TLS_DH_RSA_WITH_ARIA_256_CBC_SHA384"},
    {0xC042, "TLS_DHE_DSS_WITH_ARIA_128_CBC_SHA256"},
    {0xC043, "TLS_DHE_DSS_WITH_ARIA_256_CBC_SHA384"},
    {0xC044, "TLS_DHE_RSA_WITH_ARIA_128_CBC_SHA256"},
    {0xC045, "TLS_DHE_RSA_WITH_ARIA_256_CBC_SHA384"},
    {0xC046, "TLS_DH_anon_WITH_ARIA_128_CBC_SHA256"},
    {0xC047, "TLS_DH_anon_WITH_ARIA_256_CBC_SHA384"},
    {0xC048, "TLS_ECDHE_ECDSA_WITH_ARIA_128_CBC_SHA256"},
    {0xC049, "TLS_ECDHE_ECDSA_WITH_ARIA_256_CBC_SHA384"},
    {0xC04A, "TLS_ECDH_ECDSA_WITH_ARIA_128_CBC_SHA256"},
    {0xC04B, "TLS_ECDH_ECDSA_WITH_ARIA_256_CBC_SHA384"},
    {0xC04C, "TLS_ECDHE_RSA_WITH_ARIA_128_CBC_SHA256"},
    {0xC04D, "TLS_ECDHE_RSA_WITH_ARIA_256_CBC_SHA384"},
    {0xC04E, "TLS_ECDH_RSA_WITH_ARIA_128_CBC_SHA256"},
    {0xC04F, "TLS_ECDH_RSA_WITH_ARIA_256_CBC_SHA384"},
    {0xC050, "TLS_RSA_WITH_ARIA_128_GCM_SHA256"},
    {0xC051, "TLS_RSA_WITH_ARIA_256_GCM_SHA384"},
    {0xC052, "TLS_DHE_RSA_WITH_ARIA_128_GCM_SHA256"},
    {0xC053, "TLS_DHE_RSA_WITH_ARIA_256_GCM_SHA384"},
    {0xC054, "TLS_DH_RSA_WITH_ARIA_128_GCM_SHA256"},
    {0xC055, "TLS_DH_RSA_WITH_ARIA_256_GCM_SHA384"},
    {0xC056, "TLS_DHE_DSS_WITH_ARIA_128_GCM_SHA256"},
    {0xC057, "TLS_DHE_DSS_WITH_ARIA_256_GCM_SHA384"},
    {0xC058, "TLS_DH_DSS_WITH_ARIA_128_GCM_SHA256"},
    {0xC059, "TLS_DH_DSS_WITH_ARIA_256_GCM_SHA384"},
    {0xC05A, "TLS_DH_anon_WITH_ARIA_128_GCM_SHA256"},
    {0xC05B, "TLS_DH_anon_WITH_ARIA_256_GCM_SHA384"},
    {0xC05C, "TLS_ECDHE_ECDSA_WITH_ARIA_128_GCM_SHA256"},
    {0xC05D, "TLS_ECDHE_ECDSA_WITH_ARIA_256_GCM_SHA384"},
    {0xC05E, "TLS_ECDH_ECDSA_WITH_ARIA_128_GCM_SHA256"},
    {0xC05F, "TLS_ECDH_ECDSA_WITH_ARIA_256_GCM_SHA384"},
    {0xC060, "TLS_ECDHE_RSA_WITH_ARIA_128_GCM_SHA256"},
    {0xC061, "TLS_ECDHE_RSA_WITH_ARIA_256_GCM_SHA384"},
    {0xC062, "TLS_ECDH_RSA_WITH_ARIA_128_GCM_SHA256"},
    {0xC063, "TLS_ECDH_RSA_WITH_ARIA_256_GCM_SHA384"},
    {0xC064, "TLS_PSK_WITH_ARIA_128_CBC_SHA256"},
    {0xC065, "TLS_PSK_WITH_ARIA_256_CBC_SHA384"},
    {0xC066, "TLS_DHE_PSK_WITH_ARIA_128_CBC_SHA256"},
    {0xC067, "TLS_DHE_PSK_WITH_ARIA_256_CBC_SHA384"},
    {0xC068, "TLS_RSA_PSK_WITH_ARIA_128_CBC_SHA256"},
    {0xC069, "TLS_RSA_PSK_WITH_ARIA_256_CBC_SHA384"},
    {0xC06A, "TLS_PSK_WITH_ARIA_128_GCM_SHA256"},
    {0xC06B, "TLS_PSK_WITH_ARIA_256_GCM_SHA384"},
    {0xC06C, "TLS_DHE_PSK_WITH_ARIA_128_GCM_SHA256"},
    {0xC06D, "TLS_DHE_PSK_WITH_ARIA_256_GCM_SHA384"},
    {0xC06E, "TLS_RSA_PSK_WITH_ARIA_128_GCM_SHA256"},
    {0xC06F, "TLS_RSA_PSK_WITH_ARIA_256_GCM_SHA384"},
    {0xC070, "TLS_ECDHE_PSK_WITH_ARIA_128_CBC_SHA256"},
    {0xC071, "TLS_ECDHE_PSK_WITH_ARIA_256_CBC_SHA384"},
    {0xC072, "TLS_ECDHE_ECDSA_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC073, "TLS_ECDHE_ECDSA_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC074, "TLS_ECDH_ECDSA_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC075, "TLS_ECDH_ECDSA_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC076, "TLS_ECDHE_RSA_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC077, "TLS_ECDHE_RSA_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC078, "TLS_ECDH_RSA_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC079, "TLS_ECDH_RSA_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC07A, "TLS_RSA_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC07B, "TLS_RSA_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC07C, "TLS_DHE_RSA_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC07D, "TLS_DHE_RSA_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC07E, "TLS_DH_RSA_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC07F, "TLS_DH_RSA_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC080, "TLS_DHE_DSS_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC081, "TLS_DHE_DSS_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC082, "TLS_DH_DSS_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC083, "TLS_DH_DSS_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC084, "TLS_DH_anon_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC085, "TLS_DH_anon_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC086, "TLS_ECDHE_ECDSA_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC087, "TLS_ECDHE_ECDSA_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC088, "TLS_ECDH_ECDSA_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC089, "TLS_ECDH_ECDSA_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC08A, "TLS_ECDHE_RSA_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC08B, "TLS_ECDHE_RSA_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC08C, "TLS_ECDH_RSA_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC08D, "TLS_ECDH_RSA_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC08E, "TLS_PSK_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC08F, "TLS_PSK_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC090, "TLS_DHE_PSK_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC091, "TLS_DHE_PSK_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC092, "TLS_RSA_PSK_WITH_CAMELLIA_128_GCM_SHA256"},
    {0xC093, "TLS_RSA_PSK_WITH_CAMELLIA_256_GCM_SHA384"},
    {0xC094, "TLS_PSK_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC095, "TLS_PSK_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC096, "TLS_DHE_PSK_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC097, "TLS_DHE_PSK_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC098, "TLS_RSA_PSK_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC099, "TLS_RSA_PSK_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC09A, "TLS_ECDHE_PSK_WITH_CAMELLIA_128_CBC_SHA256"},
    {0xC09B, "TLS_ECDHE_PSK_WITH_CAMELLIA_256_CBC_SHA384"},
    {0xC09C, "TLS_RSA_WITH_AES_128_CCM"},
    {0xC09D, "TLS_RSA_WITH_AES_256_CCM"},
    {0xC09E, "TLS_DHE_RSA_WITH_AES_128_CCM"},
    {0xC09F, "TLS_DHE_RSA_WITH_AES_256_CCM"},
    {0xC0A0, "TLS_RSA_WITH_AES_128_CCM_8"},
    {0xC0A1, "TLS_RSA_WITH_AES_256_CCM_8"},
    {0xC0A2, "TLS_DHE_RSA_WITH_AES_128_CCM_8"},
    {0xC0A3, "TLS_DHE_RSA_WITH_AES_256_CCM_8"},
    {0xC0A4, "TLS_PSK_WITH_AES_128_CCM"},
    {0xC0A5, "TLS_PSK_WITH_AES_256_CCM"},
    {0xC0A6, "TLS_DHE_PSK_WITH_AES_128_CCM"},
    {0xC0A7, "TLS_DHE_PSK_WITH_AES_256_CCM"},
    {0xC0A8, "TLS_PSK_WITH_AES_128_CCM_8"},
    {0xC0A9, "TLS_PSK_WITH_AES_256_CCM_8"},
    {0xC0AA, "TLS_PSK_DHE_WITH_AES_128_CCM_8"},
    {0xC0AB, "TLS_PSK_DHE_WITH_AES_256_CCM_8"},
    {0xC0AC, "TLS_ECDHE_ECDSA_WITH_AES_128_CCM"},
    {0xC0AD, "TLS_ECDHE_ECDSA_WITH_AES_256_CCM"},
    {0xC0AE, "TLS_ECDHE_ECDSA_WITH_AES_128_CCM_8"},
    {0xC0AF, "TLS_ECDHE_ECDSA_WITH_AES_256_CCM_8"},
    {0xC0B0, "TLS_ECCPWD_WITH_AES_128_GCM_SHA256"},
    {0xC0B1, "TLS_ECCPWD_WITH_AES_256_GCM_SHA384"},
    {0xC0B2, "TLS_ECCPWD_WITH_AES_128_CCM_SHA256"},
    {0xC0B3, "TLS_ECCPWD_WITH_AES_256_CCM_SHA384"},
    {0xC0B4, "TLS_SHA256_SHA256"},
    {0xC0B5, "TLS_SHA384_SHA384"},
    {0xC100, "TLS_GOSTR341112_256_WITH_KUZNYECHIK_CTR_OMAC"},
    {0xC101, "TLS_GOSTR341112_256_WITH_MAGMA_CTR_OMAC"},
    {0xC102, "TLS_GOSTR341112_256_WITH_28147_CNT_IMIT"},
    {0xC103, "TLS_GOSTR341112_256_WITH_KUZNYECHIK_MGM_L"},
    {0xC104, "TLS_GOSTR341112_256_WITH_MAGMA_MGM_L"},
    {0xC105, "TLS_GOSTR341112_256_WITH_KUZNYECHIK_MGM_S"},
    {0xC106, "TLS_GOSTR341112_256_WITH_MAGMA_MGM_S"},
    {0xCCA8, "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
    {0xCCA9, "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256"},
    {0xCCAA, "TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
    {0xCCAB, "TLS_PSK_WITH_CHACHA20_POLY1305_SHA256"},
    {0xCCAC, "TLS_ECDHE_PSK_WITH_CHACHA20_POLY1305_SHA256"},
    {0xCCAD, "TLS_DHE_PSK_WITH_CHACHA20_POLY1305_SHA256"},
    {0xCCAE, "TLS_RSA_PSK_WITH_CHACHA20_POLY1305_SHA256"},
    {0xD001, "TLS_ECDHE_PSK_WITH_AES_128_GCM_SHA256"},
    {0xD002, "TLS_ECDHE_PSK_WITH_AES_256_GCM_SHA384"},
    {0xD003, "TLS_ECDHE_PSK_WITH_AES_128_CCM_8_SHA256"},
    {0xD005, "TLS_ECDHE_PSK_WITH_AES_128_CCM_SHA256"},
    {0x010080, "SSL2_RC4_128_WITH_MD5"},
    {0x020080, "SSL2_RC4_128_EXPORT40_WITH_MD5"},
    {0x030080, "SL2_RC2_CBC_128_CBC_WITH_MD5"},
    {0x040080, "SSL2_RC2_CBC_128_CBC_WITH_MD5"},
    {0x050080, "SSL2_IDEA_128_CBC_WITH_MD5"},
    {0x060040, "SSL2_DES_64_CBC_WITH_MD5"},
    {0x0700C0, "SSL2_DES_192_EDE3_CBC_WITH_MD5"},
    {0x080080, "SSL2_RC4_64_WITH_MD5"},
};

// Keyed by the two version bytes read big-endian, so bytes 3 and 3 are 0x0303; an SSL 2 hello
// carries 0 and 2.
constexpr LookupTableRec kVersionNames[] = {
    {0x0002, "SSL 2.0"}, {0x0300, "SSL 3.0"}, {0x0301, "TLS 1.0"},
    {0x0302, "TLS 1.1"}, {0x0303, "TLS 1.2"}, {0x0304, "TLS 1.3"},
};
// The value ReadLayout reports, taken from supported_versions, when a hello speaks TLS 1.3.
constexpr uint16_t kTls13 = 0x0304;

// The extension types that ExtensionValue decodes. Type 50 is handled by its number, and any other
// type is shown as hex data.
enum ExtensionType : uint16_t {
  kServerName = 0,
  kStatusRequest = 5,
  kSupportedGroups = 10,
  kEcPointFormats = 11,
  kSignatureAlgorithms = 13,
  kAlpn = 16,
  kPadding = 21,
  kEncryptThenMac = 22,
  kExtendedMasterSecret = 23,
  kSessionTicket = 35,
  kPreSharedKey = 41,
  kEarlyData = 42,
  kSupportedVersions = 43,
  kPskKeyExchangeModes = 45,
  kKeyShare = 51,
  kRenegotiationInfo = 0xFF01,
};

// Names for the Extension lines. Through CodeName, an unlisted type shows "Unknown" and a GREASE
// type shows "Reserved (GREASE)".
constexpr LookupTableRec kExtensions[] = {
    {kServerName, "server_name"},
    {1, "max_fragment_length"},
    {2, "client_certificate_url"},
    {3, "trusted_ca_keys"},
    {4, "truncated_hmac"},
    {kStatusRequest, "status_request"},
    {6, "user_mapping"},
    {7, "client_authz"},
    {8, "server_authz"},
    {9, "cert_type"},
    {kSupportedGroups, "supported_groups"},
    {kEcPointFormats, "ec_point_formats"},
    {12, "srp"},
    {kSignatureAlgorithms, "signature_algorithms"},
    {14, "use_srtp"},
    {15, "heartbeat"},
    {kAlpn, "application_layer_protocol_negotiation"},
    {17, "status_request_v2"},
    {18, "signed_certificate_timestamp"},
    {19, "client_certificate_type"},
    {20, "server_certificate_type"},
    {kPadding, "padding"},
    {kEncryptThenMac, "encrypt_then_mac"},
    {kExtendedMasterSecret, "extended_master_secret"},
    {24, "token_binding"},
    {25, "cached_info"},
    {27, "compress_certificate"},
    {28, "record_size_limit"},
    {34, "delegated_credentials"},
    {kSessionTicket, "session_ticket"},
    {kPreSharedKey, "pre_shared_key"},
    {kEarlyData, "early_data"},
    {kSupportedVersions, "supported_versions"},
    {44, "cookie"},
    {kPskKeyExchangeModes, "psk_key_exchange_modes"},
    {47, "certificate_authorities"},
    {48, "oid_filters"},
    {49, "post_handshake_auth"},
    {50, "signature_algorithms_cert"},
    {kKeyShare, "key_share"},
    {52, "transparency_info"},
    {57, "quic_transport_parameters"},
    {17513, "application_settings"},
    {0xFE0D, "encrypted_client_hello"},
    {kRenegotiationInfo, "renegotiation_info"},
};

// Named groups for supported_groups and key_share.
constexpr LookupTableRec kGroups[] = {
    {0x0017, "secp256r1"},
    {0x0018, "secp384r1"},
    {0x0019, "secp521r1"},
    {0x001D, "x25519"},
    {0x001E, "x448"},
    {0x001F, "brainpoolP256r1tls13"},
    {0x0020, "brainpoolP384r1tls13"},
    {0x0021, "brainpoolP512r1tls13"},
    {0x0100, "ffdhe2048"},
    {0x0101, "ffdhe3072"},
    {0x0102, "ffdhe4096"},
    {0x0103, "ffdhe6144"},
    {0x0104, "ffdhe8192"},
    {0x6399, "X25519Kyber768Draft00"},
    {0x11EC, "X25519MLKEM768"},
};

// Signature schemes for signature_algorithms and signature_algorithms_cert.
constexpr LookupTableRec kSignatureSchemes[] = {
    {0x0201, "rsa_pkcs1_sha1"},
    {0x0203, "ecdsa_sha1"},
    {0x0401, "rsa_pkcs1_sha256"},
    {0x0403, "ecdsa_secp256r1_sha256"},
    {0x0501, "rsa_pkcs1_sha384"},
    {0x0503, "ecdsa_secp384r1_sha384"},
    {0x0601, "rsa_pkcs1_sha512"},
    {0x0603, "ecdsa_secp521r1_sha512"},
    {0x0804, "rsa_pss_rsae_sha256"},
    {0x0805, "rsa_pss_rsae_sha384"},
    {0x0806, "rsa_pss_rsae_sha512"},
    {0x0807, "ed25519"},
    {0x0808, "ed448"},
    {0x0809, "rsa_pss_pss_sha256"},
    {0x080A, "rsa_pss_pss_sha384"},
    {0x080B, "rsa_pss_pss_sha512"},
};

// These one-byte code tables are looked up directly, with no GREASE test.
constexpr LookupTableRec kPointFormats[] = {
    {0, "uncompressed"}, {1, "ansiX962_compressed_prime"}, {2, "ansiX962_compressed_char2"}};
constexpr LookupTableRec kPskModes[] = {{0, "psk_ke"}, {1, "psk_dhe_ke"}};
constexpr LookupTableRec kStatusTypes[] = {{1, "OCSP"}, {2, "OCSP Multi"}};

// GREASE values (0x0A0A, 0x1A1A, ... 0xFAFA): kept free by clients so that
// servers learn to ignore what they do not know.
bool IsGrease(uint16_t v) { return (v & 0x0F0F) == 0x0A0A && (v >> 12) == ((v >> 4) & 0x0F); }

// A two-byte code's name from `table`, GREASE named as such.
std::string CodeName(uint16_t code, std::span<const LookupTableRec> table) {
  // The GREASE test comes first, so 0x1A1A is named as reserved though no table lists it: its low
  // nibbles are both A and its high nibbles both 1.
  if (IsGrease(code)) return "Reserved (GREASE)";
  return std::string(LookupCode(code, table, "Unknown"));
}
std::string CipherName(uint32_t code) {
  // Three-byte SSL 2 codes lie above 0xFFFF and skip the GREASE test, which only two-byte codes
  // can pass.
  if (code <= 0xFFFF && IsGrease(static_cast<uint16_t>(code))) return "Reserved (GREASE)";
  return std::string(LookupLongCode(code, kCiphers, "Unknown"));
}

// An SSL 2 hello sets the top bit of its first byte for a two-byte length header and puts message
// type 1 in its third byte. Only a first byte of exactly 0x80 matches, which holds for record
// lengths under 256.
bool IsSSLv2ClientHello(const DecodeContext& c) { return c.u8(0) == 0x80 && c.u8(2) == 1; }
// Records of SSL 3 and of every TLS version carry major version 3 in their second byte.
bool IsRecordStream(const DecodeContext& c) { return c.u8(1) == 3; }

// Empty for an unlisted type, which callers treat as no name.
std::string_view HandshakeName(uint8_t type) { return LookupCode(type, kHandshakeTypes, ""); }

// "3.3 (TLS 1.2)": the two bytes, and the version's name when it has one.
std::string Version(const DecodeContext& c, size_t at) {
  // The bytes 3 and 3 give "3.3 (TLS 1.2)"; 3 and 9 are not in the table and give just "3.9".
  const std::string_view name = LookupCode(c.be16(at), kVersionNames, "");
  return std::to_string(c.u8(at)) + "." + std::to_string(c.u8(at + 1)) +
         (name.empty() ? "" : " (" + std::string(name) + ")");
}
std::string VersionCode(uint16_t v) {
  // The code in hex with its name, or "Reserved (GREASE)" or "Unknown" as CodeName finds it.
  return "0x" + Hex(v, 4) + " (" + CodeName(v, kVersionNames) + ")";
}

// Seconds since 1970 in UTC, as the short date and the time of day.
std::string GmtTime(uint32_t seconds) {
  const std::time_t t = seconds;
  struct tm tm {};
  // A time that gmtime_r cannot convert gives an empty string.
  if (!gmtime_r(&t, &tm)) return {};
  char buf[64];
  // Day first: 946684800 gives "01/01/2000  00:00:00".
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d  %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// k cipher codes of `width` bytes from q.
void CipherList(DecodeContext& c, DetailNode* parent, size_t q, size_t k, size_t width) {
  // Two-byte entries are TLS cipher suites, and three-byte ones are SSL 2 cipher specs.
  const std::string title = width == 2 ? "Cipher Suite Data" : "Cipher Specs Data";
  // The list line covers all k entries, k times width bytes.
  DetailNode* list =
      AddField(c, parent, title + " (" + std::to_string(k) + " entries)", q, k * width);
  for (size_t i = 0; i < k; ++i) {
    const size_t at = q + i * width;
    // SSL 2's three-byte codes are read with be24 and go straight to the long table, since GREASE
    // codes are only two bytes.
    const uint32_t code = width == 2 ? c.be16(at) : c.be24(at);
    AddField(c, list,
             "Cipher Spec " + std::to_string(i + 1) + " () - 0x" +
                 Hex(code, static_cast<int>(2 * width)) + " " +
                 (width == 2 ? CipherName(code)
                             : std::string(LookupLongCode(code, kCiphers, "Unknown"))),
             at, width);
  }
}

void SSLv2ClientHello(DecodeContext& c, DetailNode* root) {
  // The SSL 2 header's low 15 bits give the length after its two bytes, so the record ends at that
  // length plus 2: 0x80 0x31 gives 49 and an end of 51.
  const size_t recordLength = c.be16(0) & 0x7FFF;
  const size_t end = recordLength + 2;
  DetailNode* hello = AddBranch(c, root, "SSLv2 Record Layer: Client Hello", 0, end);
  // Nothing past the record is part of it.
  const LayerState layer = c.save();
  // After the limit, PacketLen counts only the record, so n and the checks below stop at its end.
  c.limit(end);
  const size_t n = c.PacketLen;
  // The fixed part: the type at 2, the version at 3, then three two-byte lengths at 5, 7 and 9;
  // the variable data starts at 11.
  const uint16_t cipherListLength = c.be16(5), challengeLength = c.be16(9);
  AddField(c, hello, "Length () - " + std::to_string(recordLength), 0, 2);
  AddField(c, hello, "Message Type () - 1 (Client Hello)", 2, 1);
  AddField(c, hello, "Version () - " + Version(c, 3), 3, 2);
  // Specs are three bytes each, so a length that is not a multiple of 3 is flagged.
  AddField(c, hello,
           "Cipher Spec Length () - " + std::to_string(cipherListLength) +
               (cipherListLength % 3 != 0 ? " <--- Invalid Value" : ""),
           5, 2);
  AddField(c, hello, "Cipher ID () - " + std::to_string(c.be16(7)), 7, 2);
  AddField(c, hello, "Challange Length () - " + std::to_string(challengeLength), 9, 2);
  // The bytes after the 11-byte fixed part, or 0 when the record is shorter.
  const size_t rest = n > 11 ? n - 11 : 0;
  // The list is shown only when it is a whole number of specs and some byte follows it: a length
  // of 9 with 25 bytes left gives three specs at 11.
  if (cipherListLength != 0 && cipherListLength % 3 == 0 && cipherListLength < rest)
    CipherList(c, hello, 11, cipherListLength / 3, 3);
  // The challenge follows the list of ciphers.
  const size_t left = rest > cipherListLength ? rest - cipherListLength : 0;
  // With 25 bytes left and a list of 9, 16 remain, so a challenge of up to 16 bytes is shown after
  // the list.
  if (challengeLength != 0 && left >= challengeLength)
    AddField(c, hello, "Challange () - " + HexBytesAt(c, 11 + cipherListLength, challengeLength),
             11 + cipherListLength, challengeLength);
  // Restores the whole layer; there is no earlier return, so every path gets here.
  c.restore(layer);
}

// Where a hello body of `h` bytes at `b` keeps its extensions (Extensions
// 0 when it has none), and the version it speaks: a TLS 1.3 hello says so
// in supported_versions, the Client Hello among the versions it offers,
// the Server Hello as the one it chose.
struct HelloLayout {
  // The offset of the extensions' two-byte length field. That offset is never 0, so 0 can mean
  // none.
  size_t Extensions = 0;  // the extensions' length field
  size_t End = 0;
  uint16_t Version = 0;
};
// Walks the hello's fields without adding lines: the session ID, then a client's cipher suites and
// compression methods or a server's suite and method. Any field that does not fit the body and the
// layer returns with no extensions found.
HelloLayout ReadLayout(const DecodeContext& c, size_t b, size_t h, bool server) {
  HelloLayout l;
  // Starts as the legacy version field, which supported_versions may replace below.
  l.Version = c.be16(b);
  // Past the two version bytes, the four time bytes and the 28 random bytes.
  size_t q = b + 2 + 4 + kRandomBytes;
  const size_t end = b + h;
  // Only bytes the layer holds are read.
  auto skip8 = [&] { return q < end && c.has(q, 1) && (q += 1 + size_t{c.u8(q)}) <= end; };
  // skip8 moves past a one-byte length and the bytes it counts, so a session ID length of 32 moves
  // q by 33; skip16 does the same with a two-byte length. Each is false when the length is missing
  // or the field runs past end.
  auto skip16 = [&] { return q + 2 <= end && c.has(q, 2) && (q += 2 + size_t{c.be16(q)}) <= end; };
  if (!skip8()) return l;
  if (server) {
    // A server's chosen suite and compression method take three fixed bytes; the check below
    // catches a body that ends inside them.
    q += 3;
  } else if (!skip16() || !skip8()) {
    return l;
  }
  // A hello may end without extensions, and Extensions then stays 0.
  if (q + 2 > end || !c.has(q, 2)) return l;
  const size_t extEnd = q + 2 + c.be16(q);
  // The extensions block must end within the body.
  if (extEnd > end) return l;
  l.Extensions = q;
  l.End = extEnd;
  for (size_t e = q + 2; e + 4 <= extEnd && c.has(e, 4);) {
    const uint16_t type = c.be16(e), length = c.be16(e + 2);
    // The walk stops at the first extension that runs past the block or the layer.
    if (e + 4 + length > extEnd || !c.has(e, 4 + size_t{length})) break;
    if (type == kSupportedVersions) {
      // A server's supported_versions holds just the chosen version, which replaces the legacy one
      // whatever it is.
      if (server && length == 2) {
        l.Version = c.be16(e + 4);
      } else if (!server && length >= 1) {
        // A client's list has a length byte at e+4 and two-byte entries from e+5, bounded by both
        // that byte and the extension. Only 0x0304 changes the version, so a list of 0x0304 and
        // 0x0303 still marks TLS 1.3.
        for (size_t v = e + 5; v + 2 <= e + 4 + length && v + 2 <= e + 5 + c.u8(e + 4); v += 2)
          if (c.be16(v) == kTls13) l.Version = kTls13;
      }
    }
    e += 4 + length;
  }
  return l;
}

// Seconds from 2000 to 2037: a hello's first random bytes that read as a
// time outside them are not one (TLS 1.3 and most clients of before it
// send random bytes there).
bool PlausibleTime(uint32_t seconds) { return seconds >= 946684800u && seconds < 2145916800u; }

// Version, random and session ID of a hello body from b (H bytes); the
// position after them, or 0 when the body ends before.
struct HelloPosition {
  // Q is the position after the session ID and Left the body bytes from there; More stays false,
  // the default, when the body ended first.
  size_t Q = 0;
  size_t Left = 0;
  bool More = false;
};
HelloPosition HelloStart(DecodeContext& c, DetailNode* item, size_t b, size_t h,
                         const HelloLayout& layout) {
  AddField(c, item, "Version () - " + Version(c, b), b, 2);
  const uint32_t time = c.be32(b + 2);
  // TLS 1.3 hellos, and times outside 2000 to 2037, show "random"; a time of 0 is one such.
  AddField(c, item,
           "Random GMT Time () - " + (layout.Version == kTls13 || !PlausibleTime(time)
                                          ? std::string("random")
                                          : GmtTime(time)),
           b + 2, 4);
  // The body must hold the version, time and random bytes before anything more is shown.
  if (h < 6 + kRandomBytes) return {};
  size_t q = b + 6, m = h - 6;
  AddField(c, item, "Random Bytes () - " + HexBytesAt(c, q, kRandomBytes), q, kRandomBytes);
  q += kRandomBytes;
  m -= kRandomBytes;
  // No byte is left for the session ID length.
  if (m == 0) return {};
  const uint8_t idLength = c.u8(q);
  // The length line is added before the fit check: with 10 bytes left and a length of 32, only
  // this line is shown.
  AddField(c, item, "Session ID Length () - " + std::to_string(idLength), q, 1);
  // The session ID and its length byte must fit in the body.
  if (m < size_t{idLength} + 1) return {};
  if (idLength != 0)
    AddField(c, item, "Session ID () - " + HexBytesAt(c, q + 1, idLength), q + 1, idLength);
  q += idLength + 1;
  m -= idLength + 1;
  // Q and Left now point at what follows the session ID.
  return {q, m, true};
}

// The two-byte codes of a list from `q` to `end`, each a line `label` with
// its name from `table`.
void CodeList(DecodeContext& c, DetailNode* parent, const char* label, size_t q, size_t end,
              std::span<const LookupTableRec> table) {
  // Two-byte codes only, so an odd last byte is not shown.
  for (; q + 2 <= end; q += 2) {
    const uint16_t v = c.be16(q);
    AddField(c, parent,
             std::string(label) + " () - 0x" + Hex(v, 4) + " (" + CodeName(v, table) + ")", q, 2);
  }
}

// The value of an extension of `type`, `length` bytes at `v`, in a hello
// (`server`: a Server Hello) or another handshake message.
void ExtensionValue(DecodeContext& c, DetailNode* item, uint16_t type, size_t v, size_t length,
                    bool server) {
  // Each case checks its own inner lengths against end, and Extensions has limited the layer to
  // this extension, so reads do not reach past it.
  const size_t end = v + length;
  switch (type) {
    case kServerName:
      // Only a client's server_name has a list; a server's shows no lines.
      if (server || length < 2) return;
      AddField(c, item, "Server Name List Length () - " + std::to_string(c.be16(v)), v, 2);
      // Each entry is a type byte, a two-byte name length and the name; the walk stops at the
      // first entry that overruns.
      for (size_t q = v + 2; q + 3 <= end;) {
        const uint16_t n = c.be16(q + 1);
        if (q + 3 + n > end) return;
        AddField(c, item,
                 "Server Name Type () - " + std::to_string(c.u8(q)) +
                     (c.u8(q) == 0 ? " (host_name)" : ""),
                 q, 1);
        AddField(c, item, "Server Name () - " + Literal(SafeText(c.bytes(q + 3, n))), q + 3, n);
        q += 3 + n;
      }
      return;
    case kStatusRequest:
      // Five bytes: a status type and two two-byte lengths of lists that are not shown.
      if (length < 5) return;
      AddField(c, item,
               "Certificate Status Type () - " + std::to_string(c.u8(v)) + " (" +
                   std::string(LookupCode(c.u8(v), kStatusTypes, "Unknown")) + ")",
               v, 1);
      AddField(c, item, "Responder ID List Length () - " + std::to_string(c.be16(v + 1)), v + 1, 2);
      AddField(c, item, "Request Extensions Length () - " + std::to_string(c.be16(v + 3)), v + 3,
               2);
      return;
    case kSupportedGroups:
      if (length < 2) return;
      AddField(c, item, "Supported Groups Length () - " + std::to_string(c.be16(v)), v, 2);
      // The list is bounded by its own length field or by the extension's end, whichever comes
      // first.
      CodeList(c, item, "Supported Group", v + 2, std::min(end, v + 2 + c.be16(v)), kGroups);
      return;
    case kEcPointFormats:
      if (length < 1) return;
      AddField(c, item, "EC Point Formats Length () - " + std::to_string(c.u8(v)), v, 1);
      // One-byte formats, bounded by the length byte and by the extension's end.
      for (size_t q = v + 1; q < end && q < v + 1 + c.u8(v); ++q)
        AddField(c, item,
                 "EC Point Format () - " + std::to_string(c.u8(q)) + " (" +
                     std::string(LookupCode(c.u8(q), kPointFormats, "Unknown")) + ")",
                 q, 1);
      return;
    case kSignatureAlgorithms:
    case 50:  // signature_algorithms_cert
      if (length < 2) return;
      AddField(c, item, "Signature Algorithms Length () - " + std::to_string(c.be16(v)), v, 2);
      CodeList(c, item, "Signature Algorithm", v + 2, std::min(end, v + 2 + c.be16(v)),
               kSignatureSchemes);
      return;
    case kAlpn:
      if (length < 2) return;
      AddField(c, item, "ALPN Extension Length () - " + std::to_string(c.be16(v)), v, 2);
      // Each protocol name is a length byte and its bytes, and one line covers both. The list
      // length is shown, but the walk runs to the extension's end.
      for (size_t q = v + 2; q < end;) {
        const uint8_t n = c.u8(q);
        if (q + 1 + n > end) return;
        AddField(c, item, "ALPN Protocol () - " + Literal(SafeText(c.bytes(q + 1, n))), q, 1 + n);
        q += 1 + n;
      }
      return;
    case kPadding:
      if (length != 0) AddField(c, item, "Padding Data ()", v, length);
      return;
    case kSessionTicket:
      if (length != 0)
        AddField(c, item, "Session Ticket () - " + HexBytesAt(c, v, length), v, length);
      return;
    case kPreSharedKey:
      // A server's pre_shared_key is the two-byte index of the identity it chose.
      if (server) {
        if (length == 2)
          AddField(c, item, "Selected Identity () - " + std::to_string(c.be16(v)), v, 2);
        return;
      }
      if (length >= 2) {
        // The identities are bounded by their length field and the extension's end. Each identity
        // is a two-byte length, its bytes and a four-byte age.
        const size_t identitiesEnd = std::min(end, v + 2 + c.be16(v));
        AddField(c, item, "Identities Length () - " + std::to_string(c.be16(v)), v, 2);
        size_t q = v + 2;
        while (q + 2 <= identitiesEnd) {
          const uint16_t n = c.be16(q);
          // An identity without room for its age ends the whole extension, binders included.
          if (q + 2 + n + 4 > identitiesEnd) return;
          AddField(c, item, "Identity () - " + HexBytesAt(c, q + 2, n), q, 2 + n);
          AddField(c, item, "Obfuscated Ticket Age () - " + std::to_string(c.be32(q + 2 + n)),
                   q + 2 + n, 4);
          q += 2 + n + 4;
        }
        // The binders' length field follows the identities. The binders, each a length byte and
        // its bytes, run to the extension's end.
        if (q + 2 > end) return;
        AddField(c, item, "Binders Length () - " + std::to_string(c.be16(q)), q, 2);
        for (size_t b = q + 2; b < end;) {
          const uint8_t n = c.u8(b);
          if (b + 1 + n > end) return;
          AddField(c, item, "Binder () - " + HexBytesAt(c, b + 1, n), b, 1 + n);
          b += 1 + n;
        }
      }
      return;
    case kEarlyData:
      // Only the four-byte form carries a size, so an empty early_data shows nothing.
      if (length == 4)
        AddField(c, item, "Maximum Early Data Size () - " + std::to_string(c.be32(v)), v, 4);
      return;
    case kSupportedVersions:
      // A server's form is the chosen version. A client's is a length byte followed by two-byte
      // versions, so a length byte of 4 lists two.
      if (server) {
        if (length == 2) AddField(c, item, "Selected Version () - " + VersionCode(c.be16(v)), v, 2);
        return;
      }
      if (length < 1) return;
      AddField(c, item, "Supported Versions Length () - " + std::to_string(c.u8(v)), v, 1);
      for (size_t q = v + 1; q + 2 <= end && q + 2 <= v + 1 + c.u8(v); q += 2)
        AddField(c, item, "Supported Version () - " + VersionCode(c.be16(q)), q, 2);
      return;
    case kPskKeyExchangeModes:
      if (length < 1) return;
      AddField(c, item, "PSK Key Exchange Modes Length () - " + std::to_string(c.u8(v)), v, 1);
      for (size_t q = v + 1; q < end && q < v + 1 + c.u8(v); ++q)
        AddField(c, item,
                 "PSK Key Exchange Mode () - " + std::to_string(c.u8(q)) + " (" +
                     std::string(LookupCode(c.u8(q), kPskModes, "Unknown")) + ")",
                 q, 1);
      return;
    case kKeyShare: {
      // A client's list of entries; a server's one entry, or the group alone
      // (a HelloRetryRequest).
      size_t q = v;
      // A client's entries follow a two-byte list length. A server's single entry starts at once,
      // unless the value is only a two-byte group.
      if (!server) {
        if (length < 2) return;
        AddField(c, item, "Client Key Share Length () - " + std::to_string(c.be16(v)), v, 2);
        q += 2;
      } else if (length == 2) {
        AddField(c, item,
                 "Selected Group () - 0x" + Hex(c.be16(v), 4) + " (" +
                     CodeName(c.be16(v), kGroups) + ")",
                 v, 2);
        return;
      }
      // Each entry is a group, a two-byte key length and the key; an entry that overruns ends the
      // list.
      while (q + 4 <= end) {
        const uint16_t group = c.be16(q), n = c.be16(q + 2);
        if (q + 4 + n > end) return;
        DetailNode* entry = AddBranch(c, item,
                                      "Key Share Entry: Group " + CodeName(group, kGroups) +
                                          ", Key Exchange Length " + std::to_string(n),
                                      q, 4 + n);
        AddField(c, entry, "Group () - 0x" + Hex(group, 4) + " (" + CodeName(group, kGroups) + ")",
                 q, 2);
        AddField(c, entry, "Key Exchange Length () - " + std::to_string(n), q + 2, 2);
        if (n != 0) AddField(c, entry, "Key Exchange () - " + HexBytesAt(c, q + 4, n), q + 4, n);
        q += 4 + n;
      }
      return;
    }
    case kRenegotiationInfo:
      if (length < 1) return;
      AddField(c, item, "Renegotiation Info Length () - " + std::to_string(c.u8(v)), v, 1);
      // The bytes shown run to the extension's end, and only when the length byte is not zero.
      if (c.u8(v) != 0 && length > 1)
        AddField(c, item, "Renegotiated Connection () - " + HexBytesAt(c, v + 1, length - 1), v + 1,
                 length - 1);
      return;
    default:
      // Every other type, unlisted and GREASE types included, shows its bytes in hex.
      if (length != 0) AddField(c, item, "Data () - " + HexBytesAt(c, v, length), v, length);
      return;
  }
}

// The extensions of a hello from their length field at `q` to `end`; one
// that runs past the end is shown to its header.
void Extensions(DecodeContext& c, DetailNode* hello, size_t q, size_t end, bool server) {
  // The total is shown as read; the walk is bounded by end, which ReadLayout took from the same
  // field.
  const uint16_t total = c.be16(q);
  AddField(c, hello, "Extensions Length () - " + std::to_string(total), q, 2);
  // e moves only past an extension that fits, so it never passes end and the unsigned difference
  // cannot wrap.
  for (size_t e = q + 2; end - e >= 4;) {
    const uint16_t type = c.be16(e), length = c.be16(e + 2);
    const std::string name = CodeName(type, kExtensions);
    DetailNode* item =
        AddBranch(c, hello, "Extension: " + name + " (len=" + std::to_string(length) + ")", e,
                  std::min<size_t>(4 + length, end - e));
    AddField(c, item, "Type () - " + std::to_string(type) + " (" + name + ")", e, 2);
    AddField(c, item, "Length () - " + std::to_string(length), e + 2, 2);
    if (length > end - e - 4) return;
    // The layer is narrowed to this extension so that its value's reads stop there, and it is
    // restored before the next one.
    const LayerState layer = c.save();
    c.limit(e + 4 + length);
    ExtensionValue(c, item, type, e + 4, length, server);
    c.restore(layer);
    e += 4 + size_t{length};
  }
}

// A Client Hello body of h bytes at b: HelloStart's fields, then the cipher suites and compression
// methods read from the body, then the extensions where ReadLayout found them.
void ClientHello(DecodeContext& c, DetailNode* item, size_t b, size_t h) {
  const HelloLayout layout = ReadLayout(c, b, h, false);
  HelloPosition at = HelloStart(c, item, b, h, layout);
  // Two bytes are needed for the suites length, so a Left of 1 or less stops here.
  if (!at.More || at.Left <= 1) return;
  size_t q = at.Q, m = at.Left;
  const uint16_t suites = c.be16(q);
  AddField(c, item, "Cipher Suite Length () - " + std::to_string(suites), q, 2);
  q += 2;
  m -= 2;
  // The list needs a byte after it for the compression methods.
  if (suites != 0 && suites % 2 == 0 && suites < m) CipherList(c, item, q, suites / 2, 2);
  // A list that leaves no byte for the compression length ends the hello. With 10 bytes left, a
  // list of 4 gives two suites and leaves 6.
  if (suites >= m) return;
  q += suites;
  m -= suites;
  const uint8_t methods = c.u8(q);
  AddField(c, item, "Compression Methods Length () - " + std::to_string(methods), q, 1);
  q += 1;
  m -= 1;
  // No methods, or more methods than the body holds, ends the hello without its extensions.
  if (methods == 0 || m < methods) return;
  DetailNode* list = AddField(
      c, item,
      "Compression Methods (" + std::to_string(methods) + (methods == 1 ? " entry)" : " entries)"),
      q, methods);
  for (size_t j = 0; j < methods; ++j)
    AddField(c, list, "Method " + std::to_string(j + 1) + " () - " + std::to_string(c.u8(q + j)),
             q + j, 1);
  // The extensions come from the layout, not from q; ReadLayout walked the same fields to find
  // them.
  if (layout.Extensions != 0) Extensions(c, item, layout.Extensions, layout.End, false);
}

// A Server Hello body: HelloStart's fields, then the chosen suite and compression method, then the
// extensions that ReadLayout found.
void ServerHello(DecodeContext& c, DetailNode* item, size_t b, size_t h) {
  const HelloLayout layout = ReadLayout(c, b, h, true);
  HelloPosition at = HelloStart(c, item, b, h, layout);
  if (!at.More || at.Left <= 1) return;
  const uint16_t suite = c.be16(at.Q);
  AddField(c, item, "Cipher Suite () - 0x" + Hex(suite, 4) + " " + CipherName(suite), at.Q, 2);
  // The compression byte is shown only when the body holds a third byte after the session ID.
  if (at.Left > 2)
    AddField(c, item, "Compression Method () - " + std::to_string(c.u8(at.Q + 2)), at.Q + 2, 1);
  if (layout.Extensions != 0) Extensions(c, item, layout.Extensions, layout.End, true);
}

// A Certificate body: a three-byte total, then entries of a three-byte length and the
// certificate's bytes in hex.
void Certificates(DecodeContext& c, DetailNode* item, size_t b, size_t h) {
  const uint32_t total = c.be24(b);
  AddField(c, item, "Certificates Length () - " + std::to_string(total), b, 3);
  // A body too short for the total shows only that line.
  if (h < 3) return;
  // The branch covers the stated total, even past the body.
  DetailNode* list = AddBranch(c, item, "Certificates", b + 3, total);
  // The certificates lie within both the message and their total length.
  size_t q = b + 3, m = std::min<size_t>(h - 3, total);
  while (m >= 3) {
    const uint32_t length = c.be24(q);
    AddField(c, list, "Certificate Length () - " + std::to_string(length), q, 3);
    q += 3;
    m -= 3;
    // A certificate longer than what remains ends the walk after its length line.
    if (m < length) return;
    if (length != 0) AddField(c, list, "Certificate () - " + HexBytesAt(c, q, length), q, length);
    q += length;
    m -= length;
  }
}

// The handshake message of a record at h (L bytes); returns its name.
std::string Handshake(DecodeContext& c, DetailNode* record, size_t h, size_t length) {
  // The branch's text grows: its name, or "Encrypted", is appended below.
  DetailNode* item = AddBranch(c, record, "Handshake Protocol: ", h, length);
  // A message header past the segment's end names nothing.
  if (length >= kHandshakeHeader && !c.has(h, kHandshakeHeader)) return {};
  // An empty record has no type byte, so type 0 and an empty name lead to "Encrypted".
  const uint8_t type = length > 0 ? c.u8(h) : 0;
  std::string_view name = length > 0 ? HandshakeName(type) : "";
  // The message's length field, compared below with the record's length. A record of length 100
  // whose message says 96 is decoded. Encrypted bytes rarely give a known type and a matching
  // length, and they then show as "Encrypted".
  const uint32_t messageLength = c.be24(h + 1) & 0xFFFF;
  // One message that fills the record exactly, else it is not readable.
  if (!name.empty() && length >= kHandshakeHeader && messageLength == length - kHandshakeHeader) {
    AddField(c, item, "Handshake Type () - " + std::to_string(type) + " " + std::string(name), h, 1);
    AddField(c, item, "Length () - " + std::to_string(messageLength), h + 1, 3);
    const size_t body = h + kHandshakeHeader;
    // Only these four types get body lines; a Client Key Exchange is one opaque branch.
    if (messageLength != 0) {
      if (type == kClientHello)
        ClientHello(c, item, body, messageLength);
      else if (type == kServerHello)
        ServerHello(c, item, body, messageLength);
      else if (type == kCertificate)
        Certificates(c, item, body, messageLength);
      else if (type == kClientKeyExchange)
        AddBranch(c, item, "KeyExchange ()", body, messageLength);
    }
  } else {
    name = "Encrypted";
  }
  // Completes "Handshake Protocol: " with the name.
  AppendText(c, item, std::string(name));
  // A hello that speaks TLS 1.3 says so.
  if ((type == kClientHello || type == kServerHello) && length >= kHandshakeHeader &&
      messageLength == length - kHandshakeHeader &&
      ReadLayout(c, h + kHandshakeHeader, messageLength, type == kServerHello).Version == kTls13)
    AppendText(c, item, " (TLS 1.3)");
  // Returned so that Record can add it to its own title; it is empty when the header lay past the
  // segment.
  return std::string(name);
}

// The record at p; returns its size.
size_t Record(DecodeContext& c, DetailNode* root, size_t p) {
  // The record at p; its declared size may run past the segment.
  const uint8_t type = c.u8(p);
  const uint16_t length = c.be16(p + 3);
  // Header plus body: a length of 64 gives a size of 69.
  const size_t size = kRecordHeader + length;
  DetailNode* record = AddBranch(c, root, "SSLv3 Record Layer", p, size);
  // A record past the segment's end is shown as far as it goes.
  const LayerState layer = c.save();
  // The record's end bounds every read inside it, so a handshake never reads into the next record.
  c.limit(p + size);
  AddField(c, record,
           "Content Type () - " + std::to_string(type) + " " +
               std::string(LookupCode(type, kContentTypes, "Unknown")),
           p, 1);
  AddField(c, record, "Version () - " + Version(c, p + 1), p + 1, 2);
  AddField(c, record, "Length () - " + std::to_string(length), p + 3, 2);
  const size_t body = p + kRecordHeader;
  // A Change Cipher Spec body is one byte of value 1; any other length or value is labelled
  // invalid.
  if (type == kChangeCipher) {
    const uint8_t value = c.u8(body);
    const std::string text = length != 1  ? "Invalid length"
                             : value == 1 ? "1 Change Cipher Spec"
                                          : std::to_string(value) + " Invalid";
    // The value is read only from a record of one byte.
    if (length == 1)
      AddField(c, record, "Change Cipher Message () - " + text, body, length);
    else
      AddBranch(c, record, "Change Cipher Message () - " + text, body, length);
    AppendText(c, record, ": Change Cipher Spec");
  } else if (type == kHandshake) {
    // The record's title gains ": " and the message name, unless the handshake header lay past the
    // segment.
    const std::string name = Handshake(c, record, body, length);
    if (!name.empty()) AppendText(c, record, ": " + name);
  } else if (type == kApplicationData) {
    AddBranch(c, record, "Application Data ()", body, length);
    AppendText(c, record, ": Application Data");
  }
  // Restored before returning, so the next record is read against the whole segment.
  c.restore(layer);
  // The declared size, even when it runs past the segment; SSLTree stops once it reaches the end.
  return size;
}

}  // namespace

void SSLSummary(DecodeContext& c) {
  const size_t n = c.PacketLen;
  // Two bytes or fewer give "/SSL" only, with no protocol set.
  if (n <= 2) {
    c.AddDesc("/SSL");
    return;
  }
  // The SSL 2 test comes first, and a match ends the summary before the record test.
  if (IsSSLv2ClientHello(c)) {
    c.SetProtocol(ProtoSSLv2);
    c.AddDesc("/SSLv2 Client Hello");
    return;
  }
  // Not a record stream, or only a header: "/SSL" with the SSL 3 protocol.
  if (!IsRecordStream(c) || n <= kRecordHeader) {
    c.SetProtocol(ProtoSSLv3);
    c.AddDesc("/SSL");
    return;
  }
  // A nonzero minor version byte means TLS: 3.1 gives "/TLSv3" and 3.0 gives "/SSLv3".
  const bool tls = c.u8(2) != 0;
  c.SetProtocol(tls ? ProtoTLS : ProtoSSLv3);
  c.AddDesc(tls ? "/TLSv3" : "/SSLv3");
  // Only the first record is summarised.
  std::string_view word;
  const uint8_t type = c.u8(0);
  // Byte 5 is the first handshake message's type. An unlisted type, or an Alert record, adds no
  // word; a known one gives e.g. "/TLSv3 Client Hello".
  if (type == kChangeCipher)
    word = "Change Cipher Spec";
  else if (type == kHandshake)
    word = HandshakeName(c.u8(5));
  else if (type == kApplicationData)
    word = "Application Data";
  if (!word.empty()) {
    c.AddDesc(" ");
    c.AddDesc(word);
  }
}

void SSLTree(DecodeContext& c, DetailNode* parent) {
  const size_t n = c.PacketLen;
  // Same threshold as the summary: two bytes or fewer add no branch.
  if (n <= 2) return;
  // The TLS title needs a record stream with a nonzero minor version byte.
  const bool tls = IsRecordStream(c) && c.u8(2) != 0;
  DetailNode* root = AddBranch(
      c, parent,
      tls ? "Transport Layer Security Protocol (TLS)" : "Secure Socket Layer Protocol (SSL)", 0, n);
  if (IsSSLv2ClientHello(c)) {
    SSLv2ClientHello(c, root);
    return;
  }
  // Neither an SSL 2 hello nor a record stream: only the branch is shown.
  if (!IsRecordStream(c)) return;
  // Each record takes its header at least: the walk always advances.
  for (size_t p = 0; n - p > kRecordHeader;) {
    // In a 100-byte segment whose first record declares 64 bytes, the next record starts at 69. A
    // second record that claims more than the 31 bytes left is shown as far as it goes and ends
    // the walk.
    p += Record(c, root, p);
    // The break keeps p from passing n, where n - p would wrap; a tail of 5 bytes or fewer is not
    // shown.
    if (p >= n) break;
  }
}

}  // namespace kestle
