#pragma once
// Internal: the adapter's script for PostgreSQL databases (functions and views).
extern const int kPgAdapterVersion;
const char* pgAdapterScript();
