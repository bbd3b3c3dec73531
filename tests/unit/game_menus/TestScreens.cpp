// The stand-in menu screens, registered under the names of the screens their tabs lead to.
#include "MenuHarness.hpp"

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::testing::FirstMenuScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::HomeScreen")
HALCYON_REGISTER_CREATABLE_CLASS(keyrush::testing::SecondMenuScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::MusicScreen")
HALCYON_REGISTER_CREATABLE_CLASS(keyrush::testing::BonusMenuScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::BonusScreen")
