// The proxy and data server accounts a download uses, taken from the settings when the job starts and copied
// into the job record (which the worker then reads). Plain data; filled on the user-interface thread.
#pragma once

#include <string>

class CTransferSettings {
public:
    CTransferSettings() = default;
    virtual ~CTransferSettings() = default;
    CTransferSettings(const CTransferSettings&) = default;
    CTransferSettings& operator=(const CTransferSettings&) = default;

    bool m_bUseProxy = false;
    bool m_bProxyNeedsAccount = false;
    std::string m_strProxyPassword;
    std::string m_strProxyUserName;
    int m_nProxyPort = 80;
    std::string m_strProxyHost;
    bool m_bServerNeedsAccount = false;
    std::string m_strServerPassword;
    std::string m_strServerUserName;
};

/// The settings of a new job, read from the settings store in the program's order: bPorxy; when on,
/// PorxyServer, PorxyProt, bPorxyPasswd; when that is on too, ProxyPasswd and ProxyUserName; then the data
/// server's account, which is always taken (server needs account is always on). User-interface thread.
CTransferSettings ReadTransferSettings();
