#pragma once
// A till paired with its own stand-alone shop, answered in this process as the application answers it (the shop's
// document store and device API, with a card-terminal client when one is given): the shop set up as a new one is
// with a menu of dishes in one category, the till started on it with its register open and the staff at its
// checkout and register answered from a script.

#include "till_env.h"
#include "till_staff.h"

#include "checkout/checkout_host.h"
#include "checkout/checkout_state.h"
#include "register/register_host.h"
#include "register/register_state.h"
#include "roles/terminal/till_sales.h"
#include "services/menu_repo.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "ui/staff_pin.h"

#include <QQuickItem>

#include <memory>
#include <vector>

namespace tavrin::test {

class SolinTillTest : public TillTest {
 protected:
  struct Dish {
    const char* name;
    double price;
    const char* station;
  };

  SolinTillTest();
  ~SolinTillTest() override;

  // Installs the shop for `account` (with `dojo` as its card-terminal client) and puts the dishes on its menu.
  void installShop(const std::vector<Dish>& dishes, std::shared_ptr<DojoLocal> dojo = nullptr);
  // Pairs the till with the shop and starts it: its menu of `dishes` loaded, its tables read, its register open.
  void openTill(int dishes);

  MenuItem item(const QString& name);
  checkout::CheckoutHost& host() { return till->sales()->checkout(); }
  // The checkout once it is open, none when none opened.
  checkout::CheckoutState* open();
  // The till's sales rows and the shop's orders.
  std::vector<Json> sold() { return store->sales(0, std::numeric_limits<std::int64_t>::max()); }
  std::vector<Json> orders() { return shop->db().all(QStringLiteral("orders")); }

  StaffPin pins;
  ShopRandom random{31};
  SolinAccount account;
  std::unique_ptr<LocalShop> shop;
  Staff staff;
  RegisterStaff registerStaff;
  std::unique_ptr<TerminalRoleApp> till;
  QQuickItem screen;
  RegisterState* reg = nullptr;
  QStringList toasts;
};

}  // namespace tavrin::test
