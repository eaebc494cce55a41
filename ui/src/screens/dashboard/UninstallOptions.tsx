// The uninstall dialog's three choices, one checkbox each.
import { useTranslation } from "react-i18next";

export interface UninstallChoices {
  uninstallVelmarin: boolean;
  uninstallNode: boolean;
  uninstallGit: boolean;
}

export const INITIAL_CHOICES: UninstallChoices = { uninstallVelmarin: true, uninstallNode: false, uninstallGit: false };

const OPTIONS: [keyof UninstallChoices, string][] = [
  ["uninstallVelmarin", "dashboard.uninstallOptionVelmarin"],
  ["uninstallNode", "dashboard.uninstallOptionNode"],
  ["uninstallGit", "dashboard.uninstallOptionGit"],
];

export function anyChosen(choices: UninstallChoices): boolean {
  return choices.uninstallVelmarin || choices.uninstallNode || choices.uninstallGit;
}

export function UninstallOptions({ choices, onChange }: { choices: UninstallChoices; onChange: (next: UninstallChoices) => void }) {
  const { t } = useTranslation();
  return (
    <div className="dashboard-uninstall-options">
      {OPTIONS.map(([choice, label]) => (
        <label key={choice} className="dashboard-uninstall-option">
          <input
            type="checkbox"
            checked={choices[choice]}
            onChange={(event) => onChange({ ...choices, [choice]: event.target.checked })}
          />
          <span>{t(label)}</span>
        </label>
      ))}
    </div>
  );
}
