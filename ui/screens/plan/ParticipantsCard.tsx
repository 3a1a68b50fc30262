import { useEffect, useState } from "react";
import { PlusIcon, Trash2Icon } from "lucide-react";
import { Button, Card, NumberStepper, TextField } from "@ui/elements";
import { usePlanStore, type ParticipantGroup } from "@ui/state";
import { t } from "@ui/texts";
import { factorText, readFactor } from "./camp";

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

function GroupRow({ group, number }: { group: ParticipantGroup; number: number }) {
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
        <FactorField factor={group.factor} label={t("camp.factorOf", { group: name })} onChange={(factor) => change({ factor })} />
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
}

/**
 * A portion factor typed with a decimal comma: taken when the field is left
 * or Enter is pressed, refused (and marked) when it is no number from 0 to
 * 10; Escape puts the factor back.
 */
function FactorField({ factor, label, onChange }: { factor: number; label: string; onChange: (factor: number) => void }) {
  const [text, setText] = useState(factorText(factor));
  const [invalid, setInvalid] = useState(false);
  useEffect(() => {
    setText(factorText(factor));
    setInvalid(false);
  }, [factor]);
  const take = () => {
    const read = readFactor(text);
    if (read === undefined) setInvalid(true);
    else if (read === factor) setText(factorText(factor));
    else onChange(read);
  };
  return (
    <TextField
      value={text}
      inputMode="decimal"
      aria-label={label}
      aria-invalid={invalid || undefined}
      title={invalid ? t("camp.factorInvalid") : undefined}
      className="w-20"
      onChange={(e) => {
        setText(e.target.value);
        setInvalid(false);
      }}
      onBlur={take}
      onKeyDown={(e) => {
        if (e.key === "Enter") take();
        if (e.key === "Escape") {
          setText(factorText(factor));
          setInvalid(false);
        }
      }}
    />
  );
}
