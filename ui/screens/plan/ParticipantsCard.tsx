import { memo } from "react";
import { PlusIcon, Trash2Icon } from "lucide-react";
import { Button, Card, NumberStepper, TextField } from "@ui/elements";
import { usePlanStore, type ParticipantGroup } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";
import { factorText, readFactor } from "./camp";
import { ReadField } from "./ReadField";

/** The participants by group: name, count, portion factor and how many eat vegan; groups added and removed. */
export function ParticipantsCard({ groups }: { groups: readonly ParticipantGroup[] }) {
  const count = groups.reduce((sum, group) => sum + group.count, 0);
  const vegan = groups.reduce((sum, group) => sum + group.vegan, 0);
  return (
    <Card data-testid="participants" className="gap-4 print:hidden">
      <div className="flex flex-wrap items-center justify-between gap-2 px-6">
        <h2 className="text-lg font-semibold">{t("camp.participantsTitle")}</h2>
        <span data-testid="participants-total" className="text-sm text-muted-foreground">
          {t("camp.participantsTotal", { count, vegan })}
        </span>
      </div>
      <div className="overflow-x-auto px-6">
        <table className="w-full text-sm">
          <thead>
            <tr className="text-left text-muted-foreground">
              <th className="py-1 pr-2 font-medium">{t("camp.groupName")}</th>
              <th className="py-1 pr-2 font-medium">{t("camp.groupCount")}</th>
              <th className="py-1 pr-2 font-medium">{t("camp.groupFactor")}</th>
              <th className="py-1 pr-2 font-medium">{t("camp.groupVegan")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {groups.map((group, i) => (
              <GroupRow key={group.id} group={group} number={i + 1} />
            ))}
          </tbody>
        </table>
      </div>
      <div className="px-6">
        <Button variant="outline" size="small" data-testid="add-group" onClick={() => usePlanStore.getState().addGroup(t("camp.newGroup"))}>
          <PlusIcon />
          {t("camp.addGroup")}
        </Button>
      </div>
    </Card>
  );
}

/** One group's fields; drawn again only when the group changes. */
const GroupRow = memo(function GroupRow({ group, number }: { group: ParticipantGroup; number: number }) {
  const change = (patch: Partial<Omit<ParticipantGroup, "id">>) => usePlanStore.getState().changeGroup(group.id, patch);
  const name = group.name || t("camp.nameOf", { number });
  return (
    <tr data-testid="participant-group" data-group-id={group.id}>
      <td data-field="name" className="py-1 pr-2">
        <TextField value={group.name} aria-label={t("camp.nameOf", { number })} onChange={(e) => change({ name: e.target.value })} />
      </td>
      <td data-field="count" className="py-1 pr-2">
        <NumberStepper value={group.count} min={0} label={t("camp.countOf", { group: name })} onChange={(count) => change({ count })} />
      </td>
      <td data-field="factor" className="py-1 pr-2">
        <ReadField
          value={group.factor}
          show={factorText}
          read={readFactor}
          onTake={(factor) => change({ factor })}
          invalidText={t("camp.factorInvalid")}
          label={t("camp.factorOf", { group: name })}
          inputMode="decimal"
          className="w-20"
        />
      </td>
      <td data-field="vegan" className="py-1 pr-2">
        <NumberStepper value={group.vegan} min={0} label={t("camp.veganOf", { group: name })} onChange={(vegan) => change({ vegan })} />
      </td>
      <td className="py-1">
        <Button
          variant="ghost"
          size="icon"
          className="text-destructive hover:bg-destructive/10 hover:text-destructive"
          aria-label={t("camp.removeGroup", { group: name })}
          onClick={() => usePlanStore.getState().removeGroup(group.id)}
        >
          <Trash2Icon />
        </Button>
      </td>
    </tr>
  );
});
