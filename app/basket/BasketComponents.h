#pragma once

// Registers the basket's component types for scene files: BasketManager, BasketController, Basket.
void registerBasketComponents();
