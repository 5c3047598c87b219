// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmora
{

/// How a host is reached.
struct Proxy {
    enum class Kind {
        None, ///< directly
        HTTP,
        SOCKS5, ///< looks up the names of hosts
    };

    Kind kind = Kind::None;
    QString host; ///< a name or an address; IPv6 without brackets
    int port = 0;
    QString user; ///< empty if the proxy asks for none
    QString password;

    friend bool operator==(const Proxy &, const Proxy &) = default;
};

/// The proxy at an address such as "socks5://user:password@proxy.example.com:1080". Without a port it is the usual one.
/// Returns nullopt for a kind of proxy that cannot be used, and without a host.
[[nodiscard]] std::optional<Proxy> proxyAt(const QUrl &url);

} // namespace velmora
