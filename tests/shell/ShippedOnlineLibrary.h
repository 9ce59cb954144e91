#pragma once
// The call table of a loaded online-services library, every entry looked up by its export name
// (an entry stays null when the library lacks it). Used by the tests and the showcase that load
// the shipped DLL themselves.
#include <windows.h>

#include <type_traits>

#include "inet/orv_inet2.h"

inline TOrvInetCalls OrvInetCallsOf(HMODULE module) {
  TOrvInetCalls calls;
  auto get = [module](auto& field, const char* name) {
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(
        reinterpret_cast<void*>(GetProcAddress(module, name)));
  };
  get(calls.Init, "oinet_Init"), get(calls.SetBaseFolder, "oinet_SetBaseFolder");
  get(calls.SetProductID, "oinet_SetProductID"), get(calls.SetProductVersion, "oinet_SetProductVersion");
  get(calls.SetProductName, "oinet_SetProductName"), get(calls.SetProductLang, "oinet_SetProductLang");
  get(calls.SetRegistryKey, "oinet_SetRegistryKey"), get(calls.SetUserRegistryKey, "oinet_SetUserRegistryKey");
  get(calls.SetSystemRegistryKey, "oinet_SetSystemRegistryKey");
  get(calls.InitAnalyticsManager, "oinet_InitAnalyticsManager"), get(calls.StartAllChecks, "oinet_StartAllChecks");
  get(calls.GetMenuItemsCount, "oinet_GetMenuItemsCount"), get(calls.GetMenuItemsID, "oinet_GetMenuItemsID");
  get(calls.GetMenuItemsText, "oinet_GetMenuItemsText"), get(calls.GetMenuItemsImage, "oinet_GetMenuItemsImage");
  get(calls.ProcessMenuItem, "oinet_ProcessMenuItem");
  get(calls.OpenLinkTargetInBrowser, "oinet_OpenLinkTargetInBrowser");
  get(calls.AnalyticsManagerAddFeature, "oinet_AnalyticsManagerAddFeature");
  get(calls.StartInfoChannelsConfig, "oinet_StartInfoChannelsConfig");
  get(calls.Shutdown, "oinet_Shutdown"), get(calls.Destroy, "oinet_Destroy");
  return calls;
}
