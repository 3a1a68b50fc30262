-- An ingredient's amount is never negative: no recipe calls for -2 eggs, and
-- a shopping list adding such an amount to another recipe's would come out
-- short. The check keeps them out from now on, whether they come through the
-- recipe functions or any other write.
--
-- Amounts already stored with a minus sign keep their number without the
-- sign (a "-1.5" typed for 1.5), so that the check holds for every row and
-- nothing else of those rows changes.

update public.ingredients set amount = -amount where amount < 0;

alter table public.ingredients
  add constraint ingredients_amount_not_negative check (amount is null or amount >= 0);
