#pragma once
// The online-services library's calls as lumentra.exe imports them (OrvInetImport.cpp is part of
// the program's executable only).
#include "inet/orv_inet2.h"

const TOrvInetCalls& ImportedOnlineServices();
