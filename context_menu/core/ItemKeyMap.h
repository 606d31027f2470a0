#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Display name -> the full key paths that make up the entry, in the order found.
using ItemKeyMap = QMap<QString, QStringList>;
