#pragma once
// Generated pictures for the demo data: a plate with a few colourful
// toppings on a warm background, the same picture for the same name.
#include <string>

#include "db/pg.hpp"

namespace kg {

std::string makeDemoPng(const std::string& name, int width, int height);
// The same picture as WebP (quality 80).
std::string makeDemoWebp(const std::string& name, int width, int height);
// Stores a generated picture for every object that has a row but no bytes:
// a PNG, or for a recipe photo's card variant (<stem>.card.webp) the
// picture of <stem>.png as WebP.
void storeDemoImages(pg::Connection& conn);

}  // namespace kg
