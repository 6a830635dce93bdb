#pragma once

// Registers the price-request components (basket request, request form, mail) for scene files.
void registerPriceRequestComponents();
