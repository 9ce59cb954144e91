// The online-services library as lumentra.exe imports it at load time (linked against the import
// library of orv_inet2.dll). Only the program links this file, so tests and helper programs that
// link the rest of the program do not need the DLL beside them.
#include "app/main/OrvInetImport.h"

const TOrvInetCalls& ImportedOnlineServices() {
  static const TOrvInetCalls calls = [] {
    TOrvInetCalls c;
    c.Init = &oinet_Init;
    c.SetBaseFolder = &oinet_SetBaseFolder;
    c.SetProductID = &oinet_SetProductID;
    c.SetProductVersion = &oinet_SetProductVersion;
    c.SetProductName = &oinet_SetProductName;
    c.SetProductLang = &oinet_SetProductLang;
    c.SetRegistryKey = &oinet_SetRegistryKey;
    c.SetUserRegistryKey = &oinet_SetUserRegistryKey;
    c.SetSystemRegistryKey = &oinet_SetSystemRegistryKey;
    c.InitAnalyticsManager = &oinet_InitAnalyticsManager;
    c.StartAllChecks = &oinet_StartAllChecks;
    c.GetMenuItemsCount = &oinet_GetMenuItemsCount;
    c.GetMenuItemsID = &oinet_GetMenuItemsID;
    c.GetMenuItemsText = &oinet_GetMenuItemsText;
    c.GetMenuItemsImage = &oinet_GetMenuItemsImage;
    c.ProcessMenuItem = &oinet_ProcessMenuItem;
    c.OpenLinkTargetInBrowser = &oinet_OpenLinkTargetInBrowser;
    c.AnalyticsManagerAddFeature = &oinet_AnalyticsManagerAddFeature;
    c.StartInfoChannelsConfig = &oinet_StartInfoChannelsConfig;
    c.Shutdown = &oinet_Shutdown;
    c.Destroy = &oinet_Destroy;
    return c;
  }();
  return calls;
}
