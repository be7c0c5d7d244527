#pragma once
// The local database of the client installation that the bill list control uses: the file
// "DezIdoroz.sss" in the base folder (PathHelper::GetBasePath), else under "erpSystem/".
#include <optional>
#include <string>

// The connection string of the local database file (the given one, or the one found), or ""
// when none is found and none can be made: without a path, a data folder that has neither
// file gets an empty database in the base folder. A read-only file is made writable first;
// a missing given file or a refused change raises.
std::string GetLocalConnectString(const std::optional<std::string>& path = std::nullopt);
// The connection string of a connection that opened the file, or "" after the message
// "由于你的ODBC有误，系统不能与文件:'" path "'建立连接。" when it cannot be opened.
std::string GetJetConnectString(const std::string& path);
