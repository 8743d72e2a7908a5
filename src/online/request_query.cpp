#include "online/request_query.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "core/file_utils.h"
#include "core/text_utils.h"
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tazmel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string Hex32(unsigned value) {
  std::string text;
  do {
    text.insert(text.begin(), kHex[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

std::string ProcessorSignature() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return {};
  // EBX's top byte is the APIC ID of the core the call ran on: without it
  // the identity stays the same from call to call.
  b &= 0x00FFFFFFu;
  return Hex32(a) + "-" + Hex32(b) + "-" + Hex32(c) + "-" + Hex32(d);
#else
  return {};
#endif
}

// The kernel shows the first disk's serial as text already.
std::string FirstDiskSerial() {
  for (const char* disk : {"sda", "nvme0n1", "vda", "hda"}) {
    const std::filesystem::path path = std::filesystem::path("/sys/block") / disk / "device/serial";
    if (std::optional<std::string> serial = ReadWholeFile(path, 256)) {
      const std::string_view trimmed = TrimBlanks(*serial);
      if (!trimmed.empty()) return std::string(trimmed.substr(0, 20));
    }
  }
  return {};
}

std::string DecodeHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// "scheme://user:pass@host/..." -> "scheme://host/..."; the user part ends at
// the last "@" before the path.
std::string StripUserInfo(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t path = url.find_first_of("/?#", start);
  const std::string_view authority = url.substr(start, path == std::string_view::npos ? url.npos : path - start);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

}  // namespace

std::string ClientFields::Sid() const {
  std::lock_guard lock(mutex_);
  return sid_;
}
void ClientFields::SetSid(std::string sid) {
  std::lock_guard lock(mutex_);
  sid_ = std::move(sid);
}
std::string ClientFields::LanguageCode() const {
  std::lock_guard lock(mutex_);
  return language_;
}
void ClientFields::SetLanguageCode(std::string code) {
  std::lock_guard lock(mutex_);
  language_ = std::move(code);
}

std::string HexText(std::string_view data) {
  std::string out;
  out.reserve(data.size() * 2);
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string PercentEncode(std::string_view bytes, std::string_view kept_marks) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        kept_marks.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::string RequestQuery(std::string_view type, const ClientFields& fields, std::string_view data) {
  return "?t=" + std::string(type) + "&s=" + PercentEncode(fields.Sid()) + "&v=" + fields.Version() +
         "&l=" + PercentEncode(fields.LanguageCode()) + "&c=" + std::to_string(fields.SystemLanguageId()) +
         "&d=" + HexText(data);
}

std::string ReportQueryPrefix(std::string_view sid) { return "?t=1&s=" + PercentEncode(sid) + "&i="; }

std::string ReportWithoutCredentials(std::string_view report) {
  const std::size_t z = report.find('Z');
  if (z == std::string_view::npos) return std::string(report);
  const std::string url = DecodeHex(report.substr(z + 1));
  if (url.empty()) return std::string(report.substr(0, z));
  return std::string(report.substr(0, z + 1)) + HexText(StripUserInfo(url));
}

std::string PlainClientIdentity() {
  std::string hardware(TrimBlanks(ProcessorSignature()));
  if (hardware.empty()) hardware = FirstDiskSerial();
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return hardware + "|" + std::string(host).substr(0, 15);
}

std::string ScrambleIdentity(std::string_view plain) {
  static constexpr char kKey[] = "ravk";
  std::string out(plain);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ kKey[i % 4]);
  return out;
}

std::string SidFromAnswer(std::string_view answer) {
  const std::string_view trimmed = TrimControls(answer);
  if (!trimmed.starts_with("SID=")) return {};
  return std::string(trimmed);
}

std::string ProgramVersion() { return TAZMEL_VERSION_TEXT; }

}  // namespace tazmel
