/*
 * Holds one table of callbacks, replaced whole by each install and read by reference.
 */
#include "Runtime/Misc/AssetBundleServices.h"

namespace
{
AssetBundleServices s_AssetBundleServices;
}

void SetAssetBundleServices(const AssetBundleServices& services) { s_AssetBundleServices = services; }

const AssetBundleServices& GetAssetBundleServices() { return s_AssetBundleServices; }
