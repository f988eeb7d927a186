#pragma once
// Passwords of the local-mode users table (IPI0.I_USERS."PASSWORD"). Only a salted
// hash is stored: "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
//
// The local-mode login has always accepted a password typed in another letter case,
// so the hash is taken of the upper-cased password and the check keeps that
// behaviour.
#include <QString>

// A new salted hash of the password (random salt).
QString MakePasswordHash(const QString& password);
// True when the password matches the stored hash. A stored value that is not a hash
// of ours never matches (a clear-text password left in the table does not open the
// way).
bool CheckPasswordHash(const QString& stored, const QString& password);
// The stored value is a hash of ours.
bool IsPasswordHash(const QString& stored);
