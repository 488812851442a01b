#include "context.h"

#include "internet.h"

namespace zanvo {

namespace internet_detail {

static const char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

InternetContext& Context() {
  static InternetContext context;
  return context;
}

HINTERNET OpenRoot() {
  InternetContext& c = Context();
  if (c.root) return c.root;
  const bool proxy = !c.proxyAddress.empty();
  HINTERNET root = InternetOpenA(kAgent, proxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                                 proxy ? c.proxyAddress.c_str() : nullptr, nullptr, 0);
  if (!root) return nullptr;
  // Two threads may race to open it; the loser closes its own so none leaks.
  if (InterlockedCompareExchangePointer(&c.root, root, nullptr) != nullptr) InternetCloseHandle(root);
  return c.root;
}

}  // namespace internet_detail

void CloseInternet() {
  internet_detail::InternetContext& c = internet_detail::Context();
  if (HINTERNET ftp = InterlockedExchangePointer(&c.ftp, nullptr)) InternetCloseHandle(ftp);
  if (HINTERNET root = InterlockedExchangePointer(&c.root, nullptr)) InternetCloseHandle(root);
}

bool InternetRootOpen() { return internet_detail::Context().root != nullptr; }

}  // namespace zanvo
